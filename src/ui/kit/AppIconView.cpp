/*
 * Draws an application's icon or its letter tile through static functions that work on a painter
 * and frame of the caller's. paint() and letterFit() choose between icon and letter by the same
 * cache query, so the text-fit report has a letter just when the cache gives no usable icon. The
 * widget passes its stored application and look to both.
 */
#include "ui/kit/AppIconView.h"

#include "delivery/AppIconCache.h"
#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>

AppIconView::AppIconView(AppIconCache& icons, const QString& bundleID,
                         const QString& fallbackLetter, QWidget* parent)
    : QWidget(parent)
    , m_icons(icons)
    , m_bundleID(bundleID)
    , m_fallbackLetter(fallbackLetter) {}

void AppIconView::setApp(const QString& bundleID, const QString& fallbackLetter) {
    m_bundleID = bundleID;
    m_fallbackLetter = fallbackLetter;
    update();
}

void AppIconView::setLook(const AppIconLook& look) {
    m_look = look;
    update();
}

QString AppIconView::fallbackLetter(const QString& appName) {
    if (appName.isEmpty())
        return QStringLiteral("?");
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, appName);
    const qsizetype end = graphemes.toNextBoundary();
    // One perceived character can span several UTF-16 units: an "e" with a combining accent is
    // two, and both are kept. The 1 covers a finder that reports no boundary.
    return appName.left(end > 0 ? end : 1);
}

bool AppIconView::paint(QPainter& painter, const QRectF& frame, AppIconCache& icons,
                        const QString& bundleID, const QString& fallbackLetter,
                        const AppIconLook& look) {
    // The painter belongs to the caller, so the clip, pen, font and hints set here are undone by
    // restore() before returning.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const std::optional<QImage> icon = icons.icon(bundleID);
    // A null image counts as no icon, which also keeps an empty size out of the scaling below.
    const bool showIcon = icon && !icon->isNull();
    if (showIcon) {
        // Keeps the proportions: a 64 × 32 icon in a 20 × 20 frame becomes 20 × 10, centred. The
        // rounded clip follows this fitted rectangle, not the frame.
        QSizeF fitted = QSizeF(icon->size()).scaled(frame.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(frame.center());
        QPainterPath clip;
        clip.addRoundedRect(target, look.cornerRadius, look.cornerRadius);
        // Intersecting respects a clip the caller has already set, where replacing it could draw
        // outside that area.
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.drawImage(target, *icon);
    } else {
        QPainterPath tile;
        tile.addRoundedRect(frame, look.cornerRadius, look.cornerRadius);
        painter.fillPath(tile, MRVDesign::ink);
        painter.setPen(Qt::white);
        painter.setFont(MRVDesign::gabarito(look.letterSize, MRVDesign::Weight::heavy));
        painter.drawText(frame, Qt::AlignCenter | Qt::TextSingleLine, fallbackLetter.toUpper());
    }
    painter.restore();
    return showIcon;
}

std::optional<TextFit::Text> AppIconView::letterFit(const QRectF& frame, AppIconCache& icons,
                                                    const QString& bundleID,
                                                    const QString& fallbackLetter,
                                                    const AppIconLook& look) {
    const std::optional<QImage> icon = icons.icon(bundleID);
    if (icon && !icon->isNull())
        return std::nullopt;
    const QString letter = fallbackLetter.toUpper();
    // The font and upper-casing must match paint(), or the measured box wouldn't be that of the
    // drawn letter. A wide letter can make the box larger than the frame.
    const QFontMetricsF metrics(MRVDesign::gabarito(look.letterSize, MRVDesign::Weight::heavy));
    QRectF needs(QPointF(), QSizeF(metrics.horizontalAdvance(letter), metrics.height()));
    needs.moveCenter(frame.center());
    return TextFit::Text{letter, needs, false, frame};
}

QList<TextFit::Text> AppIconView::textFit() const {
    if (const auto letter =
            letterFit(QRectF(rect()), m_icons, m_bundleID, m_fallbackLetter, m_look))
        return {*letter};
    return {};
}

void AppIconView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Recorded while painting, so after setApp() the old answer stands until the next repaint.
    m_showedIcon = paint(painter, QRectF(rect()), m_icons, m_bundleID, m_fallbackLetter, m_look);
}

/*
 * Measures, paints and reports the texts of a chip through static functions that need no widget;
 * the widget passes its own kind and rectangle to them. Small helpers hold what differs from kind
 * to kind: label, symbol, fill and outline. size(), paint() and textFit() each lay out padding,
 * icon, spacing and label in that order, so a change to this layout has to be made in all three.
 */
#include "ui/kit/MetaChip.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/AppIconView.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr double horizontalPadding = 10;
constexpr double kMetaVerticalPadding = 4;
constexpr double kMetaSpacing = 6;
constexpr double kMetaSymbolSize = 9;
constexpr auto kMetaSymbolWeight = MRVDesign::Weight::bold;

using Case = MetaChip::Kind::Case;

QFont metaTextFont() {
    static const QFont font = MRVDesign::gabarito(11, MRVDesign::Weight::semibold);
    return font;
}

// An empty name means no symbol. That includes the destination kind, whose icon is the app's own
// and is handled apart from this.
QString symbolOf(Case kind) {
    switch (kind) {
    case Case::refined:
        return QStringLiteral("sparkles");
    case Case::offline:
        return QStringLiteral("wifi.slash");
    case Case::failed:
        return QStringLiteral("exclamationmark.triangle.fill");
    default:
        return {};
    }
}

// The width of the chip's leading icon; 0 without one.
double iconWidth(const MetaChip::Kind& kind) {
    if (kind.kind == Case::destination)
        return MetaChip::iconSide;
    const QString symbol = symbolOf(kind.kind);
    return symbol.isEmpty() ? 0 : SymbolIcons::width(symbol, kMetaSymbolSize, kMetaSymbolWeight);
}

// The kinds named here are the ones fillOf() leaves at its default cream, which get a border; a
// kind with a colour of its own goes without.
bool outlined(Case kind) {
    return kind == Case::destination || kind == Case::wordCount || kind == Case::duration;
}

QColor fillOf(Case kind) {
    switch (kind) {
    case Case::language:
        return MRVDesign::lavender;
    case Case::refined:
        return MRVDesign::mint;
    case Case::offline:
        return MRVDesign::butter;
    case Case::failed:
        return MRVDesign::pink;
    default:
        return MRVDesign::cream;
    }
}

} // namespace

MetaChip::MetaChip(const Kind& kind, AppIconCache& icons, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_icons(icons) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString()); // the text is the chip
}

QString MetaChip::text(const Kind& kind) {
    switch (kind.kind) {
    case Case::destination:
        return kind.destination.appName;
    case Case::language:
    case Case::duration:
        return kind.text;
    case Case::wordCount:
        return QString::number(kind.count) + QStringLiteral(" words");
    case Case::refined:
        return QStringLiteral("Refined");
    case Case::offline:
        return QStringLiteral("Offline");
    case Case::failed:
        return QStringLiteral("Failed");
    }
    return {};
}

QSizeF MetaChip::size(const Kind& kind) {
    // Metrics and cached widths last for the whole run, and the cache has no lock, so size() has
    // to be called from one thread.
    static const QFontMetricsF metrics(metaTextFont());
    // Labels repeat from row to row ("EN", "41 words"): each is measured once.
    static QHash<QString, double> advances;
    const QString label = text(kind);
    auto advance = advances.constFind(label);
    if (advance == advances.cend()) {
        // App names and word counts can keep bringing new labels, so a full cache is simply
        // emptied. This comes before the insert, whose iterator is read below and would not
        // survive a clear.
        if (advances.size() >= 4096)
            advances.clear();
        advance = advances.insert(label, metrics.horizontalAdvance(label));
    }
    const double icon = iconWidth(kind);
    // An icon 10 wide and a label 30.5 wide give 20 + 10 + 30.5 + 6 = 66.5, which is rounded up to
    // 67.
    double width = 2 * horizontalPadding + icon + *advance;
    // The spacing stands only between an icon and a label; a destination without an app name is
    // just its icon and the padding.
    if (icon > 0 && !label.isEmpty())
        width += kMetaSpacing;
    // Kinds without a symbol are still measured with the symbol's box, so all kinds but the
    // destination come out equally high.
    const double content =
        std::max(metrics.height(),
                 kind.kind == Case::destination ? iconSide : SymbolIcons::boxSize(kMetaSymbolSize));
    return {std::ceil(width), std::ceil(content + 2 * kMetaVerticalPadding)};
}

void MetaChip::paint(QPainter& painter, const QRectF& rect, const Kind& kind, AppIconCache& icons) {
    // The painter belongs to the caller, so its font, pen and render hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    // Only an outlined chip is drawn half a pixel in, to keep its stroke inside the rectangle; a
    // plain fill uses all of it.
    const QRectF shape = outlined(kind.kind) ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.fillPath(capsule, fillOf(kind.kind));
    if (outlined(kind.kind)) {
        painter.setPen(QPen(MRVDesign::cream2, 1));
        painter.drawPath(capsule);
    }
    double x = rect.left() + horizontalPadding;
    const double icon = iconWidth(kind);
    if (kind.kind == Case::destination) {
        const QRectF frame(x, rect.center().y() - iconSide / 2, iconSide, iconSide);
        AppIconView::paint(painter, frame, icons, kind.destination.bundleID,
                           AppIconView::fallbackLetter(kind.destination.appName));
    } else if (icon > 0) {
        SymbolIcons::paint(painter, QPointF(x + icon / 2, rect.center().y()), symbolOf(kind.kind),
                           kind.kind == Case::failed ? MRVDesign::red : MRVDesign::ink,
                           kMetaSymbolSize, kMetaSymbolWeight);
    }
    const QString label = text(kind);
    // The same condition as in size(), so the label starts where the measured width expects it.
    if (icon > 0 && !label.isEmpty())
        x += icon + kMetaSpacing;
    painter.setFont(metaTextFont());
    painter.setPen(MRVDesign::ink);
    // The label may run into the right padding, which keeps a small rounding difference from
    // cutting it.
    painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, label);
    painter.restore();
}

QSize MetaChip::sizeHint() const {
    // size() has already rounded up to whole numbers, so toSize() loses nothing.
    return size(m_kind).toSize();
}

void MetaChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_kind, m_icons);
}

// Repeats the positions paint() uses without drawing, so the two have to change together.
QList<TextFit::Text> MetaChip::textFit(const QRectF& rect, const Kind& kind, AppIconCache& icons) {
    const QString label = text(kind);
    const double icon = iconWidth(kind);
    double x = rect.left() + horizontalPadding;
    if (icon > 0 && !label.isEmpty())
        x += icon + kMetaSpacing;
    // The label's rectangle has its full natural width and not the room left for it, so it reaches
    // past `rect` once the chip is too narrow.
    QList<TextFit::Text> texts{
        {label,
         QRectF(x, rect.top(), QFontMetricsF(metaTextFont()).horizontalAdvance(label),
                rect.height()),
         false, rect}};
    if (kind.kind == Case::destination) {
        const QRectF frame(rect.left() + horizontalPadding, rect.center().y() - iconSide / 2,
                           iconSide, iconSide);
        // The letter that stands in for an app icon is text too; it is added only when letterFit()
        // returns one for this icon.
        if (const auto letter =
                AppIconView::letterFit(frame, icons, kind.destination.bundleID,
                                       AppIconView::fallbackLetter(kind.destination.appName)))
            texts.append(*letter);
    }
    return texts;
}

QList<TextFit::Text> MetaChip::textFit() const {
    // Uses the widget's actual rectangle and not its size hint, so a chip squeezed by its layout
    // is reported as it stands.
    return textFit(QRectF(rect()), m_kind, m_icons);
}

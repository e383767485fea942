#include "ui/kit/DestinationChip.h"

#include "ui/MRVDesign.h"
#include "ui/kit/AppIconView.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kChipLeading = 4;
constexpr double kChipTrailing = 10;
constexpr double vertical = 4;
constexpr double kChipSpacing = 6;

QFont chipNameFont() {
    return MRVDesign::gabarito(12, MRVDesign::Weight::semibold);
}

QFont chipWordsFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::semibold);
}

} // namespace

DestinationChip::DestinationChip(const AppUsage& app, AppIconCache& icons, QWidget* parent)
    : QWidget(parent)
    , m_app(app)
    , m_icons(icons) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QString DestinationChip::wordsText(qint64 words) {
    return QLocale().toString(words);
}

QSize DestinationChip::sizeHint() const {
    const double width =
        kChipLeading + iconSide + kChipSpacing +
        QFontMetricsF(chipNameFont()).horizontalAdvance(m_app.appName) + kChipSpacing +
        QFontMetricsF(chipWordsFont()).horizontalAdvance(wordsText(m_app.words)) + kChipTrailing;
    const double height = std::max({iconSide, QFontMetricsF(chipNameFont()).height(),
                                    QFontMetricsF(chipWordsFont()).height()}) +
                          2 * vertical;
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void DestinationChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, MRVDesign::cream);
    double x = kChipLeading;
    AppIconView::paint(painter, QRectF(x, bounds.center().y() - iconSide / 2, iconSide, iconSide),
                       m_icons, m_app.bundleID, AppIconView::fallbackLetter(m_app.appName));
    x += iconSide + kChipSpacing;
    painter.setFont(chipNameFont());
    painter.setPen(MRVDesign::ink);
    const double nameWidth = QFontMetricsF(chipNameFont()).horizontalAdvance(m_app.appName);
    painter.drawText(QRectF(x, 0, nameWidth + 1, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_app.appName);
    x += nameWidth + kChipSpacing;
    painter.setFont(chipWordsFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, wordsText(m_app.words));
}

QList<TextFit::Text> DestinationChip::textFit() const {
    return {{m_app.appName, QRectF(QPointF(), sizeHint()), false}};
}

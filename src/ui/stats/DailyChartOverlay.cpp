/*
 * Paints the hovered day's marks over the chart and repaints only the area they cover. showDay()
 * stores the entry with its geometry and paintEvent() draws from these stored values; without an
 * entry nothing is drawn. The tooltip's size is computed from the same fonts, gaps and padding
 * that the painting uses, so a change to one has to be made in the other.
 */
#include "ui/stats/DailyChartOverlay.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/stats/DailyChartRules.h"
#include "ui/stats/StatsText.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kDotDiameter = 8;
constexpr QMarginsF kTooltipPadding(10, 6, 10, 6);
constexpr double kLineGap = 2;
constexpr double kUnitGap = 4;
// marksRect() uses both values too, so that the shadow is repainted along with the tooltip.
constexpr int kShadowSpread = 4;
constexpr int kShadowDrop = 2;

QFont dateFont() {
    return MRVDesign::monospaced(10, MRVDesign::Weight::regular);
}
QFont wordsFont() {
    return MRVDesign::gabarito(13, MRVDesign::Weight::heavy);
}
QFont unitFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::medium);
}

QString unitText(qint64 words) {
    return StatsText::counted(words, QStringLiteral("word"), QStringLiteral("words"));
}

// A soft shadow under a rounded rectangle: black at 8 % spread over a few pixels.
void drawShadow(QPainter& painter, const QRectF& rect, double radius) {
    painter.setPen(Qt::NoPen);
    // The widest rectangle comes first and is the faintest: the alphas are 2, 3, 4 and 5 for
    // spreads 4 down to 1. They overlap, so the shadow darkens towards the tooltip.
    for (int spread = kShadowSpread; spread >= 1; --spread) {
        painter.setBrush(QColor(0, 0, 0, kShadowSpread + 2 - spread));
        painter.drawRoundedRect(
            rect.translated(0, kShadowDrop).adjusted(-spread, -spread, spread, spread),
            radius + spread, radius + spread);
    }
}

} // namespace

DailyChartOverlay::DailyChartOverlay(QWidget* parent)
    : QWidget(parent) {
    // The pointer has to reach the chart's viewport below, where the card watches it. Without a
    // system background the chart shows through.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void DailyChartOverlay::showDay(const DailyWordCount& entry, const QTimeZone& zone,
                                const QRectF& plot, const QPointF& point) {
    // Taken before the fields change, because the old marks have to be erased as well as the new
    // ones drawn.
    const QRect before = marksRect();
    m_entry = entry;
    m_dateText = DailyChartRules::tooltipDate(entry, zone);
    m_plot = plot;
    m_point = point;
    update(QRegion(before) + marksRect());
}

void DailyChartOverlay::clear() {
    if (!m_entry)
        return;
    const QRect before = marksRect();
    m_entry.reset();
    update(before);
}

QRect DailyChartOverlay::marksRect() const {
    if (!m_entry)
        return {};
    // The 1 pixel rule gets 2 pixels and the dot twice its diameter, which leaves room for
    // smoothed edges. The shadow spreads 4 and lies 2 lower, so it ends 6 below the tooltip.
    const QRectF rule(m_point.x() - 1, m_plot.top(), 2, m_plot.height());
    const QRectF dot(m_point.x() - kDotDiameter, m_point.y() - kDotDiameter, 2 * kDotDiameter,
                     2 * kDotDiameter);
    // The tooltip with its shadow.
    const QRectF tip = tooltipRect().adjusted(-kShadowSpread, -kShadowSpread, kShadowSpread,
                                              kShadowSpread + kShadowDrop);
    return rule.united(dot).united(tip).toAlignedRect();
}

// The tooltip's second row as one text. paintEvent() draws the count and the unit separately,
// since they differ in font and colour.
QString DailyChartOverlay::tooltipWordsText() const {
    if (!m_entry)
        return {};
    return StatsText::grouped(m_entry->words) + QLatin1Char(' ') + unitText(m_entry->words);
}

// Needs a shown entry, which tooltipRect() checks before calling. The wider of the two rows sets
// the width.
QSizeF DailyChartOverlay::tooltipSize() const {
    const QFontMetricsF date(dateFont());
    const QFontMetricsF words(wordsFont());
    const QFontMetricsF unit(unitFont());
    const double rowWidth = words.horizontalAdvance(StatsText::grouped(m_entry->words)) + kUnitGap +
                            unit.horizontalAdvance(unitText(m_entry->words));
    const double width = std::max(date.horizontalAdvance(m_dateText), rowWidth);
    const double height = date.height() + kLineGap + words.height();
    return QSizeF(width, height).grownBy(kTooltipPadding);
}

QRectF DailyChartOverlay::tooltipRect() const {
    if (!m_entry)
        return {};
    return DailyChartRules::tooltipRect(m_plot, m_point, tooltipSize());
}

void DailyChartOverlay::paintEvent(QPaintEvent*) {
    if (!m_entry)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen rule(Blend::faded(MRVDesign::inkSoft, 0.4), 1);
    rule.setDashPattern({3, 3});
    painter.setPen(rule);
    painter.drawLine(QPointF(m_point.x(), m_plot.top()), QPointF(m_point.x(), m_plot.bottom()));

    painter.setPen(Qt::NoPen);
    painter.setBrush(MRVDesign::ink);
    painter.drawEllipse(m_point, kDotDiameter / 2, kDotDiameter / 2);

    const QRectF tip = tooltipRect();
    drawShadow(painter, tip, 8);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(MRVDesign::paper);
    // Half a pixel inwards keeps the 1 pixel border wholly inside the tooltip's rectangle.
    painter.drawRoundedRect(tip.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRectF content = tip.marginsRemoved(kTooltipPadding);
    const QFontMetricsF date(dateFont());
    painter.setFont(dateFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(QPointF(content.left(), content.top() + date.ascent()), m_dateText);

    const QFontMetricsF words(wordsFont());
    // drawText() with a point takes the baseline, so the font's ascent is added to the row's top.
    // The smaller unit text shares the count's baseline.
    const double baseline = content.top() + date.height() + kLineGap + words.ascent();
    const QString count = StatsText::grouped(m_entry->words);
    painter.setFont(wordsFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(QPointF(content.left(), baseline), count);
    painter.setFont(unitFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(QPointF(content.left() + words.horizontalAdvance(count) + kUnitGap, baseline),
                     unitText(m_entry->words));
}

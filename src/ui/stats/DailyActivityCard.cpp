/*
 * Draws the words per day as a filled curve and follows the pointer over it. setData() fills the
 * series, axis ranges and captions with values derived by DailyChartRules. An event filter on the
 * chart view's viewport turns pointer positions into a day index, and showHover() passes that day
 * to the overlay. The overlay spans the whole card, so positions in card coordinates go to it
 * unchanged. The hovered day is held as an index and as a date, so that it can be found again in
 * new data.
 */
#include "ui/stats/DailyActivityCard.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/DailyChartOverlay.h"
#include "ui/stats/DailyChartRules.h"
#include "ui/stats/StatsCardHeader.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace {

constexpr int kChartHeight = 160;
// Symbol areas of 80 and 60 square points drawn as dots of about that area.
constexpr double kPeakDiameter = 9;

// The axes draw nothing but are still needed: their ranges decide how days and words map to
// positions, for the curve as well as in dayPoint().
QValueAxis* hiddenAxis() {
    auto* axis = new QValueAxis;
    axis->setVisible(false);
    axis->setGridLineVisible(false);
    axis->setLabelsVisible(false);
    axis->setLineVisible(false);
    return axis;
}

// Keeps the drawings of the chart's series as pixmaps, so that the hover marks moving over them
// repaint from those instead of drawing long curves again.
void cacheDrawings(QGraphicsItem* item) {
    for (QGraphicsItem* child : item->childItems()) {
        child->setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        cacheDrawings(child);
    }
}

} // namespace

DailyActivityCard::DailyActivityCard(QWidget* parent)
    : StatsCardFrame(12, parent)
    , m_header(new StatsCardHeader(QStringLiteral("Daily activity"), 16, 10))
    , m_chart(new QChart)
    , m_chartView(new QChartView(m_chart))
    , m_areaTop(new QLineSeries)
    , m_area(new QAreaSeries(m_areaTop))
    , m_line(new QLineSeries)
    , m_peak(new QScatterSeries)
    , m_dayAxis(hiddenAxis())
    , m_wordsAxis(hiddenAxis())
    , m_ticksRow(new QWidget)
    , m_ticks(new QHBoxLayout(m_ticksRow))
    , m_overlay(new DailyChartOverlay(this)) {
    // The area's outline series is not part of the chart; it lives as long as the area.
    m_areaTop->setParent(m_area);
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    m_chart->setMargins(QMargins());
    m_chart->setBackgroundRoundness(0);
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);

    // The gradient's coordinates run from 0 to 1 over the filled shape, so it goes from 0.18 at
    // the shape's top to 0.03 at its bottom whatever the card's size.
    QLinearGradient fill(0, 0, 0, 1);
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    fill.setColorAt(0, Blend::faded(MRVDesign::ink, 0.18));
    fill.setColorAt(1, Blend::faded(MRVDesign::ink, 0.03));
    m_area->setBrush(fill);
    m_area->setPen(Qt::NoPen);
    QPen line(MRVDesign::ink, 2);
    line.setCapStyle(Qt::RoundCap);
    line.setJoinStyle(Qt::RoundJoin);
    m_line->setPen(line);
    m_peak->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_peak->setMarkerSize(kPeakDiameter);
    m_peak->setColor(MRVDesign::red);
    m_peak->setBorderColor(MRVDesign::red);

    // Axes and series must belong to the chart before attachAxis() can join them. The three series
    // share both axes, which keeps the area, the line and the peak dot on one scale.
    m_chart->addAxis(m_dayAxis, Qt::AlignBottom);
    m_chart->addAxis(m_wordsAxis, Qt::AlignLeft);
    for (QAbstractSeries* series :
         {static_cast<QAbstractSeries*>(m_area), static_cast<QAbstractSeries*>(m_line),
          static_cast<QAbstractSeries*>(m_peak)}) {
        m_chart->addSeries(series);
        series->attachAxis(m_dayAxis);
        series->attachAxis(m_wordsAxis);
    }

    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setBackgroundBrush(MRVDesign::paper);
    m_chartView->setFixedHeight(kChartHeight);
    m_chartView->setMinimumWidth(10);
    m_chartView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chartView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, moves arrive only while a button is pressed. The view's mouse events go to
    // its viewport, so the filter sits there and not on the view.
    m_chartView->setMouseTracking(true);
    m_chartView->viewport()->setMouseTracking(true);
    m_chartView->viewport()->installEventFilter(this);

    m_ticks->setContentsMargins(0, 0, 0, 0);
    m_ticks->setSpacing(0);

    body()->addWidget(m_header);
    body()->addWidget(m_chartView);
    body()->addWidget(m_ticksRow);
    // Widgets added to the body after the overlay was created are stacked above it, so it is put
    // back on top.
    m_overlay->raise();
}

void DailyActivityCard::setData(const StatsPageData& data, const QTimeZone& zone) {
    m_daily = data.daily;
    m_zone = zone;
    m_header->setCaption(DailyChartRules::caption(data.period));
    m_header->setTrailingCaption(DailyChartRules::peakCaption(data).value_or(QString()));

    QList<QPointF> points;
    points.reserve(m_daily.size());
    qint64 maxWords = 0;
    for (qsizetype i = 0; i < m_daily.size(); ++i) {
        points.append({static_cast<double>(i), static_cast<double>(m_daily.at(i).words)});
        maxWords = std::max(maxWords, m_daily.at(i).words);
    }
    const auto [first, last] = DailyChartRules::dayAxisRange(m_daily.size());
    m_dayAxis->setRange(first, last);
    m_wordsAxis->setRange(0, DailyChartRules::valueAxisTop(maxWords));
    m_areaTop->replace(points);
    m_line->replace(points);
    m_peak->clear();
    if (const auto peak = DailyChartRules::peakIndex(m_daily))
        m_peak->append(points.at(*peak));

    setTicks(DailyChartRules::axisTicks(m_daily, zone));
    cacheDrawings(m_chart);

    // A hovered day keeps its marks only while it is part of the period.
    m_hoveredIndex.reset();
    // The search goes by date because a day's index changes with the period: when both end on the
    // same day, index 2 of 7 days is index 25 of 30.
    if (m_hoveredDay) {
        for (qsizetype i = 0; i < m_daily.size(); ++i) {
            if (m_daily.at(i).date.toTimeZone(m_zone).date() == *m_hoveredDay)
                m_hoveredIndex = i;
        }
    }
    showHover();
}

void DailyActivityCard::setTicks(const QStringList& ticks) {
    // takeAt() leaves the item and its label to the caller, so both are deleted. Stretches have no
    // widget, and deleting null does nothing.
    while (QLayoutItem* item = m_ticks->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A single day is named once.
    QStringList shown = ticks;
    // For one entry axisTicks() returns the same text twice, which becomes one label here; the
    // stretch after it keeps it at the left.
    shown.removeDuplicates();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (i > 0)
            m_ticks->addStretch(1);
        m_ticks->addWidget(plainLabel(shown.at(i),
                                      MRVDesign::monospaced(10, MRVDesign::Weight::regular),
                                      MRVDesign::inkMute));
    }
    if (shown.size() == 1)
        m_ticks->addStretch(1);
}

QStringList DailyActivityCard::tickTexts() const {
    QStringList result;
    for (int i = 0; i < m_ticks->count(); ++i) {
        if (const auto* label = qobject_cast<QLabel*>(m_ticks->itemAt(i)->widget()))
            result << label->text();
    }
    return result;
}

QWidget* DailyActivityCard::plotSurface() const {
    return m_chartView->viewport();
}

// Maps the plot from the scene to the viewport, then adds the viewport's offset in the card.
// mapFromScene() gives whole pixels.
QRectF DailyActivityCard::plotRect() const {
    const QRectF plot = m_chart->plotArea();
    const QPoint offset = m_chartView->viewport()->mapTo(this, QPoint(0, 0));
    return m_chartView->mapFromScene(plot).boundingRect().translated(offset).toRectF();
}

// The index must be within m_daily. Naming m_line makes the chart map the values with that series'
// axes.
QPointF DailyActivityCard::dayPoint(qsizetype index) const {
    const QPointF scene = m_chart->mapToPosition(
        {static_cast<double>(index), static_cast<double>(m_daily.at(index).words)}, m_line);
    const QPoint offset = m_chartView->viewport()->mapTo(this, QPoint(0, 0));
    return m_chartView->mapFromScene(scene) + QPointF(offset);
}

void DailyActivityCard::hover(std::optional<qsizetype> index) {
    // Moves within the same day end here and cause no repaint.
    if (index == m_hoveredIndex)
        return;
    m_hoveredIndex = index;
    m_hoveredDay.reset();
    if (index)
        m_hoveredDay = m_daily.at(*index).date.toTimeZone(m_zone).date();
    showHover();
}

void DailyActivityCard::showHover() {
    if (!m_hoveredIndex) {
        m_overlay->clear();
        return;
    }
    m_overlay->showDay(m_daily.at(*m_hoveredIndex), m_zone, plotRect(), dayPoint(*m_hoveredIndex));
}

bool DailyActivityCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_chartView->viewport()) {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter) {
            const QRectF plot = plotRect();
            // The event's position is in viewport coordinates and plotRect() in the card's, so the
            // offset is added before they are compared. Enter events carry a position too, so the
            // marks appear without waiting for a move.
            const QPointF at = static_cast<QSinglePointEvent*>(event)->position() +
                               QPointF(m_chartView->viewport()->mapTo(this, QPoint(0, 0)));
            hover(DailyChartRules::dayAt(at.x(), plot.left(), plot.width(), m_daily.size()));
        } else if (event->type() == QEvent::Leave) {
            hover(std::nullopt);
        }
    }
    return StatsCardFrame::eventFilter(watched, event);
}

void DailyActivityCard::resizeEvent(QResizeEvent* event) {
    StatsCardFrame::resizeEvent(event);
    // The overlay is in no layout, so its size is set by hand. The marks are then placed again,
    // because the plot and the day's point move with the card's size.
    m_overlay->setGeometry(rect());
    showHover();
}

/*
 * Offers the periods as buttons of which one is chosen, and reports changes. Clicks and calls from
 * code both go through setSelection(), which updates the buttons, stores the period and then emits
 * the signal. The buttons stand in the order of allStatsRangePeriods(), and looking one up depends
 * on that order.
 */
#include "ui/stats/RangeSelector.h"

#include "ui/MRVDesign.h"
#include "ui/stats/StatsText.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// One period: its label padded 12 by 6 on a rounded rectangle, filled ink when chosen.
class PeriodButton : public QAbstractButton {
public:
    explicit PeriodButton(const QString& label) {
        setText(label);
        setCheckable(true);
        setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        const QFontMetrics metrics(font());
        // The size is fixed from the label's own metrics: 24 is 12 on both sides, and 12 is 6
        // above and below.
        setFixedSize(metrics.horizontalAdvance(label) + 24, metrics.height() + 12);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(MRVDesign::ink);
            painter.drawRoundedRect(rect(), 7, 7);
        }
        painter.setPen(isChecked() ? QColor(Qt::white) : MRVDesign::inkSoft);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

RangeSelector::RangeSelector(QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(4);
    for (const StatsRangePeriod period : allStatsRangePeriods()) {
        auto* button = new PeriodButton(StatsText::periodLabel(period));
        button->setChecked(period == m_selection);
        // setSelection() changes buttons through setChecked(), which does not emit clicked, so
        // this cannot loop.
        connect(button, &QAbstractButton::clicked, this, [this, period] { setSelection(period); });
        row->addWidget(button);
        m_buttons.append(button);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QAbstractButton* RangeSelector::button(StatsRangePeriod period) const {
    // The position in the period list is the position in m_buttons, so the period must be in that
    // list; indexOf() gives -1 for one that is not.
    return m_buttons.at(allStatsRangePeriods().indexOf(period));
}

void RangeSelector::setSelection(StatsRangePeriod period) {
    // The buttons are set before the early return below: a click on the chosen button has already
    // unchecked it, and this checks it again.
    for (const StatsRangePeriod each : allStatsRangePeriods())
        button(each)->setChecked(each == period);
    if (period == m_selection)
        return;
    // The new period is stored before the signal, so a slot that reads selection() gets the new
    // value.
    m_selection = period;
    emit selectionChanged(period);
}

void RangeSelector::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(MRVDesign::paper);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

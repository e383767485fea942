/*
 * Paints one option and remembers whether it is selected. A click does not change that here: it
 * runs the action, and the owner answers through setSelected().
 */
#include "ui/kit/MRVSegmentOption.h"

#include "ui/MRVDesign.h"
#include "ui/kit/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

MRVSegmentOption::MRVSegmentOption(const QString& label, std::function<void()> action,
                                   QWidget* parent)
    : HoverButton(std::move(action), parent) {
    setText(label);
    setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void MRVSegmentOption::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

QSize MRVSegmentOption::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Leaves 12 on each side and 6 above and below: a text 30.4 wide gives 54.4, rounded up to 55.
    return {static_cast<int>(std::ceil(24 + metrics.horizontalAdvance(text()))),
            static_cast<int>(std::ceil(12 + metrics.height()))};
}

void MRVSegmentOption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bottom row is left to the shadow: at a height of 28 the tile ends at 27 and the shadow,
    // one pixel lower, at 28.
    const QRectF frame = QRectF(rect()).adjusted(0, 0, 0, -1);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 20));
        painter.drawRoundedRect(frame.translated(0, 1), 6, 6);
        painter.setBrush(MRVDesign::paper);
        painter.drawRoundedRect(frame, 6, 6);
    }
    // Comes after the tile, which would otherwise cover the dots on a selected option.
    if (FocusRing::visible(*this)) {
        painter.setPen(QPen(MRVDesign::inkMute, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    painter.setPen(m_selected ? MRVDesign::ink : MRVDesign::inkSoft);
    painter.drawText(frame, Qt::AlignCenter, text());
}

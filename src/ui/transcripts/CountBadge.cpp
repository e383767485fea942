/*
 * Paints a count on a filled capsule that is sized to its text. text() is the one source of the
 * wording for measuring, painting and the fit report, so the three agree.
 */
#include "ui/transcripts/CountBadge.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QFont countBadgeFont() {
    return MRVDesign::monospaced(11, MRVDesign::Weight::regular);
}

} // namespace

CountBadge::CountBadge(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// A new count can have more digits, so the layout is asked for a new size as well as a repaint.
void CountBadge::setCount(qsizetype count) {
    if (count == m_count)
        return;
    m_count = count;
    updateGeometry();
    update();
}

QString CountBadge::text() const {
    return QString::number(m_count) + QStringLiteral(" total");
}

QSize CountBadge::sizeHint() const {
    const QFontMetricsF metrics(countBadgeFont());
    // The 20 is 10 on each side and the 8 is 4 above and below; the text is centred in what
    // results.
    return {static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 20)),
            static_cast<int>(std::ceil(metrics.height() + 8))};
}

void CountBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, MRVDesign::cream2);
    painter.setFont(countBadgeFont());
    painter.setPen(MRVDesign::inkMute);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

QList<TextFit::Text> CountBadge::textFit() const {
    // Reports the room the badge asks for, not the size a layout has given it.
    return {{text(), QRectF(QPointF(), sizeHint()), false}};
}

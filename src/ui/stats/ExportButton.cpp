#include "ui/stats/ExportButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>

namespace {

constexpr int kSymbol = 12;
constexpr int kSpacing = 7;
constexpr int kPadding = 14;

} // namespace

ExportButton::ExportButton(QWidget* parent)
    : QAbstractButton(parent) {
    setText(QStringLiteral("Export CSV"));
    setFont(MRVDesign::gabarito(13, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

QSize ExportButton::sizeHint() const {
    return {kPadding + kSymbol + kSpacing + fontMetrics().horizontalAdvance(text()) + kPadding, 36};
}

void ExportButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ExportButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ExportButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.setBrush(m_hovering ? QBrush(MRVDesign::cream2) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    const QPixmap symbol = SymbolIcons::pixmap(QStringLiteral("arrow.down.to.line"), MRVDesign::ink,
                                               kSymbol, devicePixelRatioF(), 2.5);
    painter.drawPixmap(QPoint(kPadding, (height() - kSymbol) / 2), symbol);
    painter.setPen(MRVDesign::ink);
    painter.drawText(QRect(kPadding + kSymbol + kSpacing, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

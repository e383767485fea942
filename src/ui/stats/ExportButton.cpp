/*
 * Paints a button of fixed size with a symbol, a text and a rounded border that is filled while
 * the pointer is over it. sizeHint() and paintEvent() lay out the same row of padding, symbol, gap
 * and text, so a change to one has to be made in the other.
 */
#include "ui/stats/ExportButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QPainter>

#include <cmath>

namespace {

const QString kSymbol = QStringLiteral("arrow.down.to.line");
constexpr double kSymbolSize = 12;
constexpr int kIconSpacing = 7;
constexpr int kPadding = 14;

} // namespace

ExportButton::ExportButton(QWidget* parent)
    : QAbstractButton(parent) {
    setText(QStringLiteral("Export CSV"));
    setFont(MRVDesign::gabarito(13, MRVDesign::Weight::semibold));
    setCursor(Qt::PointingHandCursor);
    // Has to come after the text and the font, since sizeHint() measures the one in the other.
    setFixedSize(sizeHint());
}

QSize ExportButton::sizeHint() const {
    const double symbolWidth =
        SymbolIcons::width(kSymbol, kSymbolSize, MRVDesign::Weight::semibold);
    // A symbol 13.2 wide and a text of 70.5 give 14 + 13.2 + 7 + 70.5 + 14 = 118.7, rounded up to
    // 119 so that the text is not cut.
    return {static_cast<int>(std::ceil(kPadding + symbolWidth + kIconSpacing +
                                       fontMetrics().horizontalAdvance(text()) + kPadding)),
            36};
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
    const double symbolWidth =
        SymbolIcons::width(kSymbol, kSymbolSize, MRVDesign::Weight::semibold);
    SymbolIcons::paint(painter, QPointF(kPadding + symbolWidth / 2, height() / 2.0), kSymbol,
                       MRVDesign::ink, kSymbolSize, MRVDesign::Weight::semibold);
    painter.setPen(MRVDesign::ink);
    // For a left-aligned text only the rectangle's left edge and height matter; its width is more
    // than the text needs.
    painter.drawText(QRectF(kPadding + symbolWidth + kIconSpacing, 0, width(), height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

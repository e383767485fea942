/*
 * Paints a button that is nothing but a symbol, plus a thin ring when it has visible keyboard
 * focus. The setters change the stored look and request a repaint only on a real change, and
 * painting reads that state afresh.
 */
#include "ui/kit/SymbolButton.h"

#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"

#include <QPainter>

SymbolButton::SymbolButton(const QString& symbol, const QColor& color, double fontSize,
                           MRVDesign::Weight weight, int box, std::function<void()> action,
                           QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_symbol(symbol)
    , m_color(color)
    , m_fontSize(fontSize)
    , m_weight(weight) {
    setFixedSize(box, box);
    setCursor(Qt::PointingHandCursor);
}

void SymbolButton::setSymbol(const QString& symbol, const QColor& color) {
    if (symbol == m_symbol && color == m_color)
        return;
    m_symbol = symbol;
    m_color = color;
    update();
}

void SymbolButton::setOpacity(double opacity) {
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The two factors multiply: a button set to 0.5 and disabled draws at 0.2. The focus ring
    // fades along with the symbol.
    painter.setOpacity(m_opacity * (isEnabled() ? 1.0 : 0.4));
    if (FocusRing::visible(*this)) {
        painter.setPen(QPen(MRVDesign::inkMute, 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-pixel pen on whole pixels, so the ring stays inside
        // the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    SymbolIcons::paint(painter, QRectF(rect()).center(), m_symbol, m_color, m_fontSize, m_weight);
}

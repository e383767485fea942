/*
 * Paints a push button from a style's colours, with symbol and text centred as one group. The base
 * button holds the label and font, which both sizeHint() and paintEvent() read. Both add up the
 * same widths, so a change to the spacing or the symbol's size or weight has to reach the two of
 * them.
 */
#include "ui/kit/MRVButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double padding = 14;
constexpr double spacing = 7;
constexpr double symbolSize = 12;

} // namespace

MRVButton::MRVButton(const QString& label, std::function<void()> action, Style style,
                     const QString& systemImage, QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_style(style)
    , m_systemImage(systemImage) {
    setText(label);
    setFont(MRVDesign::gabarito(12, MRVDesign::Weight::semibold));
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

MRVButton::Colors MRVButton::colors(Style style, bool hovering) {
    switch (style) {
    case Style::normal:
        return {MRVDesign::ink, hovering ? MRVDesign::cream : MRVDesign::paper, MRVDesign::cream2};
    case Style::dark:
        return {Qt::white, hovering ? MRVDesign::ink2 : MRVDesign::ink, MRVDesign::ink};
    case Style::danger:
        return {MRVDesign::red, hovering ? QColor(248, 224, 224) : QColor(252, 241, 241),
                QColor(244, 201, 201)};
    }
    // Reached only by a value outside the enum; the colours are then invalid ones.
    return {};
}

QSize MRVButton::sizeHint() const {
    // A text 50 wide with a symbol 14 wide needs 28 + 50 + 14 + 7 = 99; without the symbol, 78.
    double width = 2 * padding + QFontMetricsF(font()).horizontalAdvance(text());
    if (!m_systemImage.isEmpty())
        width +=
            SymbolIcons::width(m_systemImage, symbolSize, MRVDesign::Weight::semibold) + spacing;
    return {static_cast<int>(std::ceil(width)), buttonHeight};
}

void MRVButton::paintEvent(QPaintEvent*) {
    const Colors look = colors(m_style, hovering());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so fill, border, symbol and text all fade together.
    if (!isEnabled())
        painter.setOpacity(0.5);
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(look.fill);
    // Focus changes the border's colour instead of adding a ring, so the button needs no extra
    // room for it.
    painter.setPen(QPen(FocusRing::visible(*this) ? MRVDesign::inkMute : look.border, 1));
    painter.drawRoundedRect(frame, 8, 8);

    const QFontMetricsF metrics(font());
    double contentWidth = metrics.horizontalAdvance(text());
    double symbolWidth = 0;
    if (!m_systemImage.isEmpty()) {
        symbolWidth = SymbolIcons::width(m_systemImage, symbolSize, MRVDesign::Weight::semibold);
        contentWidth += symbolWidth + spacing;
    }
    // In a button 99 wide, content of 71 starts at 14; after a symbol 14 wide the text then starts
    // at 14 + 14 + 7 = 35.
    double x = (width() - contentWidth) / 2;
    if (!m_systemImage.isEmpty()) {
        SymbolIcons::paint(painter, QPointF(x + symbolWidth / 2, height() / 2.0), m_systemImage,
                           look.text, symbolSize, MRVDesign::Weight::semibold);
        x += symbolWidth + spacing;
    }
    painter.setPen(look.text);
    // The text's rectangle runs to the button's right edge, so the room behind it absorbs small
    // rounding differences.
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

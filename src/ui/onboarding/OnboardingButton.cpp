/*
 * Measures and paints the common button: a centred title with an optional symbol after it.
 * Subclasses supply only colours through look(), which is asked again on each paint, so a changed
 * state needs no more than a repaint.
 */
#include "ui/onboarding/OnboardingButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Used for both measuring and painting; sizeHint and paintEvent must agree on them or the content
// no longer fits.
constexpr double kButtonSymbolSize = 11;
constexpr double kButtonGap = 8;

} // namespace

OnboardingButton::OnboardingButton(const QString& title, const QString& systemImage, int padding,
                                   std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_systemImage(systemImage)
    , m_padding(padding) {
    setText(title);
    setFont(MRVDesign::gabarito(14, MRVDesign::Weight::heavy));
    setFixedHeight(buttonHeight);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void OnboardingButton::setDrawnOpacity(double opacity) {
    m_opacity = opacity;
    update();
}

// With the fixed size policy this hint is the width a layout gives. For a padding of 22, a title
// of 80.2 and a symbol of 10.5 it is 44 + 80.2 + 8 + 10.5 = 142.7, rounded up to 143 so nothing is
// cut.
QSize OnboardingButton::sizeHint() const {
    double width = 2 * m_padding + QFontMetricsF(font()).horizontalAdvance(text());
    if (!m_systemImage.isEmpty())
        width += kButtonGap +
                 SymbolIcons::width(m_systemImage, kButtonSymbolSize, MRVDesign::Weight::bold);
    return {static_cast<int>(std::ceil(width)), buttonHeight};
}

void OnboardingButton::paintEvent(QPaintEvent*) {
    const Look colours = look();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setBrush(colours.fill);
    painter.setPen(colours.outline.alpha() == 0 ? QPen(Qt::NoPen) : QPen(colours.outline, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double symbolWidth =
        m_systemImage.isEmpty()
            ? 0
            : SymbolIcons::width(m_systemImage, kButtonSymbolSize, MRVDesign::Weight::bold);
    const double contentWidth =
        textWidth + (m_systemImage.isEmpty() ? 0 : kButtonGap + symbolWidth);
    // The padding is not used here: the content is centred in the actual width, so a button made
    // wider stays balanced.
    const double x = (width() - contentWidth) / 2;
    painter.setPen(colours.text);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (!m_systemImage.isEmpty())
        SymbolIcons::paint(painter,
                           QPointF(x + textWidth + kButtonGap + symbolWidth / 2, height() / 2.0),
                           m_systemImage, colours.text, kButtonSymbolSize, MRVDesign::Weight::bold);
}

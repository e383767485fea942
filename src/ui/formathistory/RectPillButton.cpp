/*
 * Measures, paints and reports a button whose content gives way as it narrows. The size hint is
 * the width of padding, symbol and full text, and isCompact() compares the real width with it.
 * Painting, the tooltip and the text-fit report all ask isCompact(), so they agree on whether the
 * text is shown. Setting a label or resizing can change that answer, so both refresh the tooltip.
 */
#include "ui/formathistory/RectPillButton.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kPillSpacing = 6;
constexpr double radius = 8;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

RectPillButton::RectPillButton(const QString& label, const QString& systemImage, Style style,
                               std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent)
    , m_systemImage(systemImage)
    , m_style(style) {
    setText(label);
    setFixedHeight(m_style.small ? 27 : 32);
    // Maximum lets a layout squeeze the button below its hint, down to minimumSizeHint(), but not
    // stretch it.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void RectPillButton::setLabel(const QString& label, const QString& systemImage) {
    setText(label);
    m_systemImage = systemImage;
    setToolTip(isCompact() ? text() : QString());
    updateGeometry();
    update();
}

QFont RectPillButton::labelFont() const {
    return MRVDesign::gabarito(m_style.small ? 11.5 : 12, MRVDesign::Weight::semibold);
}

QColor RectPillButton::background() const {
    // Dark wins when both dark and danger are set; paintEvent() tests them in the same order for
    // the text and border colours.
    if (m_style.dark)
        return hovering() ? MRVDesign::ink2 : MRVDesign::ink;
    if (m_style.danger)
        return hovering() ? withAlpha(MRVDesign::red, 0.08) : MRVDesign::paper;
    return hovering() ? MRVDesign::cream : MRVDesign::paper;
}

// Includes the gap after the symbol, so code that needs the bare symbol takes kPillSpacing off
// again. That holds only when there is a symbol, as without one the result is 0.
double RectPillButton::symbolWidth() const {
    if (m_systemImage.isEmpty())
        return 0;
    return SymbolIcons::width(m_systemImage, symbolSize(), MRVDesign::Weight::semibold) +
           kPillSpacing;
}

QSize RectPillButton::sizeHint() const {
    const double width =
        2 * padding() + symbolWidth() + QFontMetricsF(labelFont()).horizontalAdvance(text());
    return {int(std::ceil(width)), height()};
}

// Without a symbol the answer is false at any width, as there would be nothing left to show. At
// exactly the hint's width the text still fits and stays.
bool RectPillButton::isCompact() const {
    return !m_systemImage.isEmpty() && width() < sizeHint().width();
}

// With a symbol, the floor is the symbol between its paddings: a small button with a 12-wide
// symbol needs 2 * 10 + 18 - 6 = 32. Without one, it is the first character and an ellipsis, or
// the whole text where that is narrower, as for a single letter.
QSize RectPillButton::minimumSizeHint() const {
    if (!m_systemImage.isEmpty())
        return {int(std::ceil(2 * padding() + symbolWidth() - kPillSpacing)), height()};
    const QFontMetricsF metrics(labelFont());
    const double shortest = metrics.horizontalAdvance(text().left(1) + QStringLiteral("…"));
    const double width =
        2 * padding() + symbolWidth() + std::min(shortest, metrics.horizontalAdvance(text()));
    return {int(std::ceil(width)), height()};
}

void RectPillButton::paintEvent(QPaintEvent*) {
    QColor foreground = MRVDesign::ink;
    QColor border = MRVDesign::cream2;
    if (m_style.dark) {
        foreground = Qt::white;
        border = MRVDesign::ink;
    } else if (m_style.danger && hovering()) {
        foreground = MRVDesign::red;
        border = withAlpha(MRVDesign::red, 0.35);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before the first fill, so that fill, border, symbol and text of a disabled button fade
    // alike.
    if (!isEnabled())
        painter.setOpacity(0.45);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(path, background());
    painter.setPen(QPen(border, 1));
    painter.drawPath(path);

    const QFontMetricsF metrics(labelFont());
    // Short of room for its text, a button with a symbol shows the symbol alone (its text in
    // the tooltip); one without a symbol shortens its text.
    const QString label =
        isCompact() ? QString()
                    : metrics.elidedText(text(), Qt::ElideRight,
                                         std::max(0.0, width() - 2 * padding() - symbolWidth()));
    // Centres what is really shown: at width 100, a 12-wide symbol and a 40-wide label take 12 + 6
    // + 40 = 58 and start at x = 21.
    const double contentWidth = isCompact() ? symbolWidth() - kPillSpacing
                                            : symbolWidth() + metrics.horizontalAdvance(label);
    double x = (width() - contentWidth) / 2;
    if (!m_systemImage.isEmpty()) {
        const double symbol = symbolWidth() - kPillSpacing;
        SymbolIcons::paint(painter, QPointF(x + symbol / 2, height() / 2.0), m_systemImage,
                           foreground, symbolSize(), MRVDesign::Weight::semibold);
        x += symbolWidth();
    }
    painter.setFont(labelFont());
    painter.setPen(foreground);
    painter.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
}

void RectPillButton::resizeEvent(QResizeEvent* event) {
    HoverButton::resizeEvent(event);
    // A resize can cross the compact limit either way, so the tooltip is also cleared once the
    // text fits again.
    setToolTip(isCompact() ? text() : QString());
}

QList<TextFit::Text> RectPillButton::textFit() const {
    if (isCompact())
        return {};
    const QFontMetricsF metrics(labelFont());
    // The same room as in paintEvent(), so the reported text is shortened exactly when the drawn
    // one is; change both together.
    const double room = std::max(0.0, width() - 2 * padding() - symbolWidth());
    const QString label = metrics.elidedText(text(), Qt::ElideRight, room);
    // If shortening leaves nothing of the text, the full text's width counts, so the reported need
    // isn't padding alone.
    const double needs =
        2 * padding() + symbolWidth() + metrics.horizontalAdvance(label.isEmpty() ? text() : label);
    return {{text(), QRectF(0, 0, needs, height()), label != text()}};
}

/*
 * Draws an outlined capsule with a chevron and a word, both following one collapsed flag. sizeHint
 * and paintEvent lay out the same row from the same constants: padding, chevron, gap, word,
 * padding. A change to one has to be made in the other too.
 */
#include "ui/transcripts/CollapseControl.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kCollapseSymbolSize = 8;
constexpr auto kCollapseSymbolWeight = MRVDesign::Weight::bold;
constexpr double kCollapseSpacing = 5;
constexpr double kCollapsePaddingX = 10;
constexpr double kCollapsePaddingY = 4;

QFont wordFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::semibold);
}

} // namespace

CollapseControl::CollapseControl(std::function<void()> toggle, QWidget* parent)
    : HoverButton(std::move(toggle), parent) {
    setObjectName(QStringLiteral("mrv.transcripts.summaryCollapse"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setText(QStringLiteral("Hide"));
}

// Changes only the look and does not run the toggle callback. The flag is set first because
// symbol() reads it, and the layout is told because the other word and chevron may need another
// width.
void CollapseControl::setCollapsed(bool collapsed) {
    m_collapsed = collapsed;
    setText(collapsed ? QStringLiteral("Show") : QStringLiteral("Hide"));
    updateGeometry();
    update();
}

QString CollapseControl::symbol() const {
    return m_collapsed ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
}

QSize CollapseControl::sizeHint() const {
    const QFontMetricsF metrics(wordFont());
    // With a chevron 8 wide and a word 24.2 wide this is 20 + 8 + 5 + 24.2 = 57.2, rounded up to
    // 58.
    const double width = 2 * kCollapsePaddingX +
                         SymbolIcons::width(symbol(), kCollapseSymbolSize, kCollapseSymbolWeight) +
                         kCollapseSpacing + metrics.horizontalAdvance(text());
    return {static_cast<int>(std::ceil(width)),
            static_cast<int>(std::ceil(metrics.height() + 2 * kCollapsePaddingY))};
}

void CollapseControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path, so half a pixel of inset keeps the whole line inside
    // the widget.
    const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setPen(QPen(MRVDesign::cream2, 1));
    painter.drawPath(capsule);
    const double symbolWidth =
        SymbolIcons::width(symbol(), kCollapseSymbolSize, kCollapseSymbolWeight);
    // The symbol is placed by its centre, hence half its width past the padding.
    SymbolIcons::paint(painter, QPointF(kCollapsePaddingX + symbolWidth / 2, height() / 2.0),
                       symbol(), MRVDesign::inkSoft, kCollapseSymbolSize, kCollapseSymbolWeight);
    painter.setFont(wordFont());
    painter.setPen(MRVDesign::inkSoft);
    const double x = kCollapsePaddingX + symbolWidth + kCollapseSpacing;
    painter.drawText(QRectF(x, 0, width() - x, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

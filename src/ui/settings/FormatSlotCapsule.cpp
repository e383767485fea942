/*
 * Draws and sizes a pill button that shows a slot's shortcut and a downward chevron, and pops up a
 * menu owned elsewhere when clicked. The constructor sets the text and fixes the size from
 * sizeHint; paintEvent then lays out the same padding, text, spacing and chevron from left to
 * right. Both measure with capsuleFont and chevronWidth, so a change to one must be made in the
 * other.
 */
#include "ui/settings/FormatSlotCapsule.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"
#include "ui/settings/FormatSlotCell.h"

#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>

#include <cmath>

using MRVDesign::Weight;

namespace {

constexpr double padding = 10;
constexpr double spacing = 5;
constexpr int capsuleHeight = 26;

QFont capsuleFont() {
    return MRVDesign::monospaced(10, Weight::heavy);
}

double chevronWidth() {
    return SymbolIcons::width(QStringLiteral("chevron.down"), 8, Weight::bold);
}

} // namespace

FormatSlotCapsule::FormatSlotCapsule(int slot, QMenu* menu, QWidget* parent)
    : HoverButton({}, parent)
    , m_slot(slot) {
    setObjectName(QStringLiteral("mrv.settings.slotCapsule"));
    setText(FormatSlotCell::shortcutText(slot));
    // sizeHint measures text(), so the text has to be set before this line.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    // The menu is captured as a raw pointer, so it has to outlive any click; it opens 2 pixels
    // below the capsule's left edge.
    connect(this, &QAbstractButton::clicked, this,
            [this, menu] { menu->popup(mapToGlobal(QPoint(0, height() + 2))); });
}

QSize FormatSlotCapsule::sizeHint() const {
    const double width = 2 * padding + QFontMetricsF(capsuleFont()).horizontalAdvance(text()) +
                         spacing + chevronWidth();
    return {static_cast<int>(std::ceil(width)), capsuleHeight};
}

void FormatSlotCapsule::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(FocusRing::visible(*this) ? QPen(MRVDesign::inkMute, 1) : Qt::NoPen);
    painter.setBrush(hovering() ? MRVDesign::ink2 : MRVDesign::ink);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0,
                            height() / 2.0);
    painter.setFont(capsuleFont());
    painter.setPen(Qt::white);
    const double textWidth = QFontMetricsF(capsuleFont()).horizontalAdvance(text());
    painter.drawText(QRectF(padding, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    SymbolIcons::paint(painter,
                       QPointF(padding + textWidth + spacing + chevronWidth() / 2, height() / 2.0),
                       QStringLiteral("chevron.down"), Qt::white, 8, Weight::bold);
}

/*
 * Draws one sidebar tab by hand: background, symbol, badge, then title. The setters only store a
 * value and schedule a repaint, and paintEvent() picks the colours from the active, hover and
 * focus state. The badge is placed before the title because it decides where the title's room
 * ends.
 */
#include "ui/settings/SidebarRow.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/FocusRing.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

using MRVDesign::Weight;

namespace {

// Shared by sizeHint() and paintEvent(), so the height is measured with the font that is drawn.
QFont titleFont() {
    return MRVDesign::gabarito(13, Weight::semibold);
}
QFont badgeFont() {
    return MRVDesign::monospaced(9, Weight::heavy);
}

} // namespace

SidebarRow::SidebarRow(SettingsTab tab, std::function<void()> onTap, QWidget* parent)
    : HoverButton(std::move(onTap), parent)
    , m_tab(tab) {
    setText(SettingsTabs::title(tab));
    setObjectName(QStringLiteral("mrv.settings.tab.") + SettingsTabs::rawValue(tab));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SidebarRow::setActive(bool active) {
    m_active = active;
    update();
}

// nullopt takes the badge away and gives its room back to the title.
void SidebarRow::setBadge(const std::optional<QString>& badge) {
    m_badge = badge;
    update();
}

QSize SidebarRow::sizeHint() const {
    const double line = std::max(16.0, QFontMetricsF(titleFont()).height());
    // Rounded up so that a fractional line height is not cut: 16.4 + 18 = 34.4 gives 35.
    return {216, static_cast<int>(std::ceil(line + 18))};
}

void SidebarRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    if (m_active || hovering() || FocusRing::visible(*this)) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active ? MRVDesign::ink : MRVDesign::cream2);
        painter.drawRoundedRect(frame, 9, 9);
    }
    const double middle = height() / 2.0;
    const QColor symbolColor = m_active ? QColor(Qt::white) : MRVDesign::inkSoft;
    SymbolIcons::paint(painter, QPointF(12 + 8, middle), SettingsTabs::icon(m_tab), symbolColor, 13,
                       Weight::regular);

    double right = width() - 12;
    // Works leftwards from the right edge: in a row 216 px wide, text 20 px wide makes a 32 px
    // badge from 172 to 204, and the title's room then ends at 162.
    if (m_badge) {
        const QFontMetricsF metrics(badgeFont());
        const QRectF badge(right - metrics.horizontalAdvance(*m_badge) - 12,
                           middle - metrics.height() / 2 - 2,
                           metrics.horizontalAdvance(*m_badge) + 12, metrics.height() + 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_active ? QColor(42, 42, 42) : MRVDesign::cream2);
        painter.drawRoundedRect(badge, 4, 4);
        painter.setFont(badgeFont());
        painter.setPen(m_active ? QColor(204, 204, 204) : MRVDesign::inkMute);
        painter.drawText(badge, Qt::AlignCenter, *m_badge);
        right = badge.left() - 10;
    }
    painter.setFont(titleFont());
    // Active is tested before hover, because the ground is ink then and ink text would vanish on
    // it.
    painter.setPen(m_active ? QColor(Qt::white) : hovering() ? MRVDesign::ink : MRVDesign::inkSoft);
    const double titleLeft = 12 + 16 + 10;
    painter.drawText(QRectF(titleLeft, 0, right - titleLeft, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

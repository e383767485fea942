/*
 * Lays out one permission with its texts, status capsule and button, and paints the tile and the
 * divider itself. The texts and icon are fixed at construction; setStatus changes the capsule and
 * the button's visibility, and the row keeps no copy of the status.
 */
#include "ui/settings/PermissionRow.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/PlainLabel.h"
#include "ui/settings/SettingsText.h"
#include "ui/settings/StatusCapsule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using MRVDesign::Weight;

namespace {

constexpr int tileSide = 32;

} // namespace

PermissionRow::PermissionRow(const QString& title, const QString& description, const QString& icon,
                             const QColor& iconBackground, bool last,
                             std::function<void()> onAction, QWidget* parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconBackground(iconBackground)
    , m_last(last) {
    auto* row = new QHBoxLayout(this);
    // Leaves room for the painted tile: 32 plus a gap of 12 starts the text at 44.
    row->setContentsMargins(tileSide + 12, 12, 0, 12);
    row->setSpacing(12);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(plainLabel(title, MRVDesign::gabarito(13, Weight::bold), MRVDesign::ink));
    lines->addWidget(SettingsText::wrapping(description, MRVDesign::gabarito(12, Weight::regular),
                                            MRVDesign::inkMute));
    row->addLayout(lines, 1);
    m_status = new StatusCapsule;
    row->addWidget(m_status, 0, Qt::AlignVCenter);
    m_action = new MRVButton(QStringLiteral("Open Settings"), std::move(onAction));
    row->addWidget(m_action, 0, Qt::AlignVCenter);
}

void PermissionRow::setStatus(const Status& status, bool actionShown) {
    m_status->setStatus(status.label, status.color);
    // The button is hidden, not removed, so it keeps its handler. The layout gives a hidden widget
    // no room, and the capsule moves to the trailing edge.
    m_action->setVisible(actionShown);
}

QString PermissionRow::statusLabel() const {
    return m_status->label();
}

void PermissionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred on the height, which varies with the wrapped description: in a row 60 high the tile
    // starts at (60 - 32) / 2 = 14.
    const QRectF tile(0, (height() - tileSide) / 2.0, tileSide, tileSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_iconBackground);
    painter.drawRoundedRect(tile, 9, 9);
    SymbolIcons::paint(painter, tile.center(), m_icon, MRVDesign::ink, 14, Weight::semibold);
    // The divider takes the bottom pixel row, within the lower margin. The last row of a section
    // has none.
    if (!m_last)
        painter.fillRect(QRect(0, height() - 1, width(), 1), MRVDesign::cream2);
}

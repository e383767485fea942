/*
 * Builds one banner row from a set of texts and paints its rounded card by hand. The constructor
 * lays out the tile, the text column and the button, and hands the caller's action over to the
 * button. The texts are kept because painting needs the accent again and the owner compares rows
 * by their title.
 */
#include "ui/transcripts/PermissionBannerRow.h"

#include "ui/MRVDesign.h"
#include "ui/SymbolIcons.h"
#include "ui/kit/PlainLabel.h"
#include "ui/transcripts/BannerActionButton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kBannerTileSide = 36;

// Draws in logical units on a pixmap sized in device pixels: at a ratio of 2 it holds 72 by 72
// pixels, yet the coordinates still run from 0 to 36.
QPixmap tile(const QString& symbol, const QColor& accent, qreal ratio) {
    QPixmap pixmap(QSize(kBannerTileSide, kBannerTileSide) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined, and the corners outside the rounded shape are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = accent;
    fill.setAlphaF(0.18f);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, kBannerTileSide, kBannerTileSide), 10, 10);
    painter.fillPath(shape, fill);
    SymbolIcons::paint(painter, QPointF(kBannerTileSide / 2.0, kBannerTileSide / 2.0), symbol,
                       accent, 16, MRVDesign::Weight::semibold);
    return pixmap;
}

} // namespace

PermissionBannerRow::PermissionBannerRow(const Texts& texts, std::function<void()> action,
                                         QWidget* parent)
    : QWidget(parent)
    , m_texts(texts) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    auto* icon = new QLabel;
    icon->setFixedSize(kBannerTileSide, kBannerTileSide);
    icon->setPixmap(tile(texts.symbol, texts.accent, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(
        plainLabel(texts.title, MRVDesign::gabarito(13, MRVDesign::Weight::heavy), MRVDesign::ink));
    QLabel* body = plainLabel(texts.body, MRVDesign::gabarito(12, MRVDesign::Weight::regular),
                              MRVDesign::inkMute);
    // With wrapping on, a long explanation grows the row downwards; the tile and the button stay
    // aligned with its top.
    body->setWordWrap(true);
    column->addWidget(body);
    row->addLayout(column, 1);
    auto* button = new BannerActionButton(texts.actionLabel, std::move(action));
    row->addWidget(button, 0, Qt::AlignTop);
}

void PermissionBannerRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // Half a pixel of inset keeps the 1-pixel outline, which is centred on the path, wholly inside
    // the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, MRVDesign::paper);
    QColor outline = m_texts.accent;
    outline.setAlphaF(0.35f);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
}

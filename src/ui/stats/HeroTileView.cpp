/*
 * Lays a tile out as a column of caption, figure and context line on a rounded background.
 * `setTile` fills the parts and keeps the tile for painting that background. Figures in a row line
 * up in two steps: `captionHeight` measures each wrapped caption at the current width, and
 * `alignCaptions` gives all of them the largest height, so it has to run again after `setTile` or
 * `widthChanged`.
 */
#include "ui/stats/HeroTileView.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"
#include "ui/kit/ElidedLabel.h"
#include "ui/kit/PlainLabel.h"
#include "ui/stats/HeroValue.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {

QFont eyebrowFont() {
    QFont font = MRVDesign::monospaced(10, MRVDesign::Weight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return font;
}

} // namespace

HeroTileView::HeroTileView(QWidget* parent)
    : QWidget(parent)
    , m_eyebrow(plainLabel({}, eyebrowFont(), Blend::faded(MRVDesign::ink, 0.62)))
    , m_value(new HeroValue)
    , m_delta(new ElidedLabel(MRVDesign::gabarito(12, MRVDesign::Weight::medium),
                              Blend::faded(MRVDesign::ink, 0.55))) {
    m_eyebrow->setWordWrap(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);
    column->addWidget(m_eyebrow);
    column->addSpacing(6);
    column->addWidget(m_value);
    column->addSpacing(6);
    // The stretch takes spare height, which keeps the context line at the foot.
    column->addStretch(1);
    column->addWidget(m_delta);
    setMinimumHeight(124);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void HeroTileView::setTile(const HeroTile& tile) {
    m_tile = tile;
    m_eyebrow->setText(tile.eyebrow.toUpper());
    m_value->setValue(tile.value, tile.valueUnit);
    m_delta->setText(tile.delta.value_or(QString()));
    m_delta->setVisible(tile.delta.has_value());
    update();
}

int HeroTileView::captionHeight() const {
    // Measured from the text, not the label: the label keeps the height it was last given.
    const QMargins margins = layout()->contentsMargins();
    // At least 1, so that a tile narrower than its margins of 18 + 18 still gives a valid
    // rectangle to wrap in.
    const int room = std::max(1, width() - margins.left() - margins.right());
    return m_eyebrow->fontMetrics()
        .boundingRect(QRect(0, 0, room, INT_MAX / 2), Qt::TextWordWrap, m_eyebrow->text())
        .height();
}

void HeroTileView::alignCaptions(const QList<HeroTileView*>& row) {
    int tallest = 0;
    for (const HeroTileView* tile : row)
        tallest = std::max(tallest, tile->captionHeight());
    // The minimum is also lowered when the tallest has shrunk, so captions give room back once
    // they no longer wrap.
    for (HeroTileView* tile : row)
        if (tile->m_eyebrow->minimumHeight() != tallest)
            tile->m_eyebrow->setMinimumHeight(tallest);
}

void HeroTileView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Wrapping depends on the width alone, so a change of height, such as `alignCaptions` can
    // cause, stays silent.
    if (event->size().width() != event->oldSize().width())
        emit widthChanged();
}

void HeroTileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tile.background);
    painter.drawRoundedRect(rect(), 18, 18);
}

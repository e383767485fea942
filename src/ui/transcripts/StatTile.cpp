/*
 * Draws a tile from three strings that setTexts() stores. Every height and width is measured from
 * the same three font functions, so a change of font moves the size hint and the drawing together.
 * layout() turns the current widget width into rectangles, and both paintEvent() and textFit()
 * start from it, so what is reported agrees with what is drawn. Nothing is cached: the places are
 * worked out anew on each call.
 */
#include "ui/transcripts/StatTile.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kTilePaddingX = 14;
constexpr double kTilePaddingY = 12;
constexpr double lineSpacing = 4;
constexpr double unitSpacing = 6;

QFont numberFont() {
    return MRVDesign::gabarito(22, MRVDesign::Weight::heavy);
}

// The extra 0.8 pixels after each letter are part of this font's metrics, so the unit has to be
// measured with this very font or its width comes out too small.
QFont tileUnitFont() {
    QFont font = MRVDesign::gabarito(11, MRVDesign::Weight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont noteFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::medium);
}

// The note hangs below this height in layout() and sizeHint() alike; taking the taller font keeps
// the note clear of both texts on the first line.
double firstLineHeight() {
    return std::max(QFontMetricsF(numberFont()).height(), QFontMetricsF(tileUnitFont()).height());
}

} // namespace

StatTile::StatTile(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint) {
    // The height is held at the size hint while the width may grow, so only the width decides how
    // much of the unit fits.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::setTexts(const QString& number, const QString& unit,
                        const std::optional<QString>& note) {
    m_number = number;
    m_unit = unit;
    m_note = note;
    // The width hint depends on the number and the unit, so the parent layout must ask again;
    // update() is still needed for when the new texts leave the size unchanged.
    updateGeometry();
    update();
}

QSize StatTile::sizeHint() const {
    const double height = kTilePaddingY + firstLineHeight() + lineSpacing +
                          QFontMetricsF(noteFont()).height() + kTilePaddingY;
    // Only the first line counts towards the width; a wider note doesn't widen the tile.
    const double width = 2 * kTilePaddingX +
                         QFontMetricsF(numberFont()).horizontalAdvance(m_number) + unitSpacing +
                         QFontMetricsF(tileUnitFont()).horizontalAdvance(m_unit.toUpper());
    // Rounded up, since a width of 83.2 cut to 83 could already shorten the unit.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize StatTile::minimumSizeHint() const {
    // A least width of 0 lets a narrow row squeeze the tile below its hint; layout() then shortens
    // the unit.
    return {0, sizeHint().height()};
}

StatTile::Layout StatTile::layout() const {
    const QFontMetricsF numberMetrics(numberFont());
    const QFontMetricsF unitMetrics(tileUnitFont());
    const double baseline = kTilePaddingY + numberMetrics.ascent();
    const QRectF number(kTilePaddingX, baseline - numberMetrics.ascent(),
                        numberMetrics.horizontalAdvance(m_number), numberMetrics.height());
    // The figure is always whole; the unit after it ends in "…" when a large figure leaves it
    // too little room.
    const double unitLeft = number.right() + unitSpacing;
    // In a tile 150 wide with a number 60 wide, the number ends at 74, the unit starts at 80 and
    // has 150 - 14 - 80 = 56 left. The lower bound of 0 covers a number that fills the tile by
    // itself.
    const QRectF unitRoom(unitLeft, baseline - unitMetrics.ascent(),
                          std::max(0.0, width() - kTilePaddingX - unitLeft), unitMetrics.height());
    const QString unit = unitMetrics.elidedText(m_unit.toUpper(), Qt::ElideRight, unitRoom.width());
    // The unit's rectangle is measured from the shortened text, while unitRoom keeps the whole
    // space it was offered. The note's rectangle stays empty unless there is a note.
    Layout parts{
        number,
        baseline,
        unit,
        QRectF(unitLeft, unitRoom.top(), unitMetrics.horizontalAdvance(unit), unitRoom.height()),
        unitRoom,
        {}};
    if (m_note) {
        const QFontMetricsF noteMetrics(noteFont());
        parts.note = QRectF(kTilePaddingX, kTilePaddingY + firstLineHeight() + lineSpacing,
                            noteMetrics.horizontalAdvance(*m_note), noteMetrics.height());
    }
    return parts;
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(tile, m_tint);
    // The clip keeps text that is too wide from running past the rounded corners.
    painter.setClipPath(tile);

    // Number and unit share the first line's baseline.
    const Layout parts = layout();
    painter.setFont(numberFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(QPointF(parts.number.left(), parts.baseline), m_number);
    QColor unitColour = MRVDesign::ink;
    unitColour.setAlphaF(0.6f);
    painter.setFont(tileUnitFont());
    painter.setPen(unitColour);
    painter.drawText(QPointF(parts.unit.left(), parts.baseline), parts.unitText);
    if (m_note) {
        painter.setFont(noteFont());
        painter.setPen(MRVDesign::inkMute);
        // drawText() at a point takes the baseline, not the top, hence the added ascent.
        painter.drawText(
            QPointF(parts.note.left(), parts.note.top() + QFontMetricsF(noteFont()).ascent()),
            *m_note);
    }
}

QList<TextFit::Text> StatTile::textFit() const {
    const Layout parts = layout();
    const QRectF inside = QRectF(rect()).adjusted(kTilePaddingX, 0, -kTilePaddingX, 0);
    // Number and note are never shortened, so their flag is false and only their rectangle against
    // the inner width shows whether they fit. The unit counts as shortened once the drawn text
    // differs from the full capitals.
    QList<TextFit::Text> texts{
        {m_number, parts.number, false, inside},
        {m_unit.toUpper(), parts.unit, parts.unitText != m_unit.toUpper(), parts.unitRoom}};
    if (m_note)
        texts.append({*m_note, parts.note, false, inside});
    return texts;
}

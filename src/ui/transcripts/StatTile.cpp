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

QFont tileUnitFont() {
    QFont font = MRVDesign::gabarito(11, MRVDesign::Weight::semibold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return font;
}

QFont noteFont() {
    return MRVDesign::gabarito(11, MRVDesign::Weight::medium);
}

double firstLineHeight() {
    return std::max(QFontMetricsF(numberFont()).height(), QFontMetricsF(tileUnitFont()).height());
}

} // namespace

StatTile::StatTile(const QColor& tint, QWidget* parent)
    : QWidget(parent)
    , m_tint(tint) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void StatTile::setTexts(const QString& number, const QString& unit,
                        const std::optional<QString>& note) {
    m_number = number;
    m_unit = unit;
    m_note = note;
    updateGeometry();
    update();
}

QSize StatTile::sizeHint() const {
    const double height = kTilePaddingY + firstLineHeight() + lineSpacing +
                          QFontMetricsF(noteFont()).height() + kTilePaddingY;
    const double width = 2 * kTilePaddingX +
                         QFontMetricsF(numberFont()).horizontalAdvance(m_number) + unitSpacing +
                         QFontMetricsF(tileUnitFont()).horizontalAdvance(m_unit.toUpper());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize StatTile::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void StatTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(tile, m_tint);
    painter.setClipPath(tile);

    // Number and unit share the first line's baseline.
    const QFontMetricsF numberMetrics(numberFont());
    const double baseline = kTilePaddingY + numberMetrics.ascent();
    painter.setFont(numberFont());
    painter.setPen(MRVDesign::ink);
    painter.drawText(QPointF(kTilePaddingX, baseline), m_number);
    QColor unitColour = MRVDesign::ink;
    unitColour.setAlphaF(0.6f);
    painter.setFont(tileUnitFont());
    painter.setPen(unitColour);
    painter.drawText(
        QPointF(kTilePaddingX + numberMetrics.horizontalAdvance(m_number) + unitSpacing, baseline),
        m_unit.toUpper());
    if (m_note) {
        const QFontMetricsF noteMetrics(noteFont());
        painter.setFont(noteFont());
        painter.setPen(MRVDesign::inkMute);
        painter.drawText(QPointF(kTilePaddingX, kTilePaddingY + firstLineHeight() + lineSpacing +
                                                    noteMetrics.ascent()),
                         *m_note);
    }
}

QList<TextFit::Text> StatTile::textFit() const {
    const double noteWidth =
        m_note ? 2 * kTilePaddingX + QFontMetricsF(noteFont()).horizontalAdvance(*m_note) : 0;
    const QSize first = sizeHint();
    QList<TextFit::Text> texts{
        {m_number + QLatin1Char(' ') + m_unit, QRectF(0, 0, first.width(), first.height()), false}};
    if (m_note)
        texts.append({*m_note, QRectF(0, 0, noteWidth, first.height()), false});
    return texts;
}

/*
 * Paints a figure and an optional unit, choosing the figure's size anew at each paint from the
 * current width. The height asked of the layout follows the full size of 36, so a shrunken figure
 * changes neither the tile's layout nor the baseline.
 */
#include "ui/stats/HeroValue.h"

#include "ui/MRVDesign.h"
#include "ui/kit/Blend.h"

#include <QPainter>

namespace {

constexpr int kValueSize = 36;
constexpr int kHeroUnitGap = 4;

QFont valueFont(int pixelSize) {
    return MRVDesign::gabarito(pixelSize, MRVDesign::Weight::heavy);
}

QFont heroUnitFont() {
    return MRVDesign::gabarito(16, MRVDesign::Weight::semibold);
}

} // namespace

HeroValue::HeroValue(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void HeroValue::setValue(const QString& value, const std::optional<QString>& unit) {
    m_value = value;
    m_unit = unit;
    update();
}

int HeroValue::valuePixelSize() const {
    const int unitWidth =
        m_unit ? QFontMetrics(heroUnitFont()).horizontalAdvance(*m_unit) + kHeroUnitGap : 0;
    const int room = width() - unitWidth;
    // Tries 36, 35 and so on down to 19; 18 is returned untested, and a figure still wider than
    // the widget at that size is elided by `paintEvent`.
    for (int size = kValueSize; size > kValueSize / 2; --size) {
        if (QFontMetrics(valueFont(size)).horizontalAdvance(m_value) <= room)
            return size;
    }
    return kValueSize / 2;
}

QSize HeroValue::sizeHint() const {
    return {QFontMetrics(valueFont(kValueSize)).horizontalAdvance(m_value),
            QFontMetrics(valueFont(kValueSize)).height()};
}

QSize HeroValue::minimumSizeHint() const {
    // Zero width lets a layout narrow the widget below the full-size figure, which is what makes
    // shrinking possible.
    return {0, sizeHint().height()};
}

void HeroValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont value = valueFont(valuePixelSize());
    const QFontMetrics valueMetrics(value);
    // Taken from the full-size font, not the one shown, so that figures of different sizes in a
    // row share a baseline.
    const int baseline = QFontMetrics(valueFont(kValueSize)).ascent();
    painter.setFont(value);
    painter.setPen(MRVDesign::ink);
    const QString shown = valueMetrics.elidedText(m_value, Qt::ElideRight, width());
    painter.drawText(QPoint(0, baseline), shown);
    if (!m_unit)
        return;
    painter.setFont(heroUnitFont());
    painter.setPen(Blend::faded(MRVDesign::ink, 0.55));
    painter.drawText(QPoint(valueMetrics.horizontalAdvance(shown) + kHeroUnitGap, baseline),
                     *m_unit);
}

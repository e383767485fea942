/*
 * Builds the fonts that views ask for by pixel size and named weight. The three public functions
 * differ only in the base font they start from; sized() then sets its size and weight, leaving the
 * base font's other properties alone.
 */
#include "ui/MRVDesign.h"

#include <QFontDatabase>
#include <QGuiApplication>

namespace {

// Qt takes fractional sizes only in points; windows are laid out at 96 logical dots per inch.
constexpr double pointsPerPixel = 72.0 / 96.0;

QFont sized(QFont font, double size, MRVDesign::Weight weight) {
    // A size of 12 pixels becomes 9 points and 10.5 becomes 7.875; setPixelSize() takes whole
    // numbers only and would lose the fraction.
    font.setPointSizeF(size * pointsPerPixel);
    font.setWeight(MRVDesign::qtWeight(weight));
    return font;
}

} // namespace

QFont::Weight MRVDesign::qtWeight(Weight weight) {
    switch (weight) {
    case Weight::regular:
        return QFont::Normal;
    case Weight::medium:
        return QFont::Medium;
    case Weight::semibold:
        return QFont::DemiBold;
    case Weight::bold:
        return QFont::Bold;
    case Weight::heavy:
        return QFont::ExtraBold;
    case Weight::black:
        return QFont::Black;
    }
    return QFont::Normal;
}

QFont MRVDesign::gabarito(double size, Weight weight) {
    return sized(QFont(QString::fromLatin1(fontFamily)), size, weight);
}

QFont MRVDesign::system(double size, Weight weight) {
    return sized(QGuiApplication::font(), size, weight);
}

QFont MRVDesign::monospaced(double size, Weight weight) {
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), size, weight);
}

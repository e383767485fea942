#pragma once

#include <QColor>
#include <QFont>

// The palette every window and the activity pill draw with (light appearance only).
namespace MRVDesign {

inline const QColor cream{246, 241, 231};
inline const QColor cream2{236, 229, 213};
inline const QColor cream3{226, 218, 196};
inline const QColor paper{255, 255, 255};
inline const QColor ink{14, 14, 14};
inline const QColor ink2{26, 26, 26};
inline const QColor inkSoft{58, 58, 58};
inline const QColor inkMute{107, 107, 107};
inline const QColor lavender{229, 217, 242};
inline const QColor pink{247, 207, 216};
inline const QColor peach{248, 197, 168};
inline const QColor mint{201, 232, 211};
inline const QColor butter{251, 232, 166};
inline const QColor sky{198, 219, 240};
inline const QColor red{220, 38, 38};
inline const QColor positive{26, 110, 56};

// The standard weights the views name, one meaning everywhere: heavy is ExtraBold (800),
// black is Black (900).
enum class Weight { regular, medium, semibold, bold, heavy, black };

QFont::Weight qtWeight(Weight weight);

// The typeface every view names.
inline constexpr const char* fontFamily = "Gabarito";

// Sizes are logical pixels; fractions (9.5, 10.5, ...) are taken, and Qt sets the text at the
// nearest whole pixel, halves up.
// "Gabarito" at a size and weight.
QFont gabarito(double size, Weight weight);
// The system font at a size and weight.
QFont system(double size, Weight weight);
// The system's monospaced font at a size and weight.
QFont monospaced(double size, Weight weight);

} // namespace MRVDesign

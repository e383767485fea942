#pragma once

#include <QFont>
#include <QString>

// An emoji as a badge shows it: one colour glyph, whatever face the text would take.
namespace EmojiText {

// The emoji with the emoji presentation asked for (U+FE0F) after every symbol that shows as
// text unless asked (☠ U+2620, ✍ U+270D, …) and has no presentation selector: so a joined
// sequence such as the pirate flag (U+1F3F4 U+200D U+2620) is one glyph, not a flag and a
// skull.
QString presented(const QString& emoji);
// The colour emoji face first, then the system face, at a size.
QFont font(double size);

} // namespace EmojiText

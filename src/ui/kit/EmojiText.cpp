/*
 * Prepares emoji for drawing in colour: presented() adds the missing presentation selectors to the
 * text, and font() supplies a face list led by the colour emoji face.
 */
#include "ui/kit/EmojiText.h"

#include "ui/MRVDesign.h"

#include <QStringList>

namespace {

constexpr char16_t kTextPresentation = 0xFE0E;
constexpr char16_t kEmojiPresentation = 0xFE0F;

// Symbols of the basic plane that an emoji face draws but that show as text by default.
bool showsAsTextByDefault(char32_t code) {
    return (code >= 0x2100 && code <= 0x2BFF) || code == 0x203C || code == 0x2049 ||
           code == 0x00A9 || code == 0x00AE || code == 0x3030 || code == 0x303D || code == 0x3297 ||
           code == 0x3299;
}

} // namespace

namespace EmojiText {

QString presented(const QString& emoji) {
    QString result;
    // Whole code points, so that a symbol beyond the basic plane is one entry and not two
    // surrogates.
    const QList<uint> codes = emoji.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t code = codes[i];
        result += QString::fromUcs4(&code, 1);
        // A selector already there is respected: U+2620 alone gains U+FE0F, while U+2620 U+FE0E
        // stays as text.
        const bool selected = i + 1 < codes.size() && (codes[i + 1] == kTextPresentation ||
                                                       codes[i + 1] == kEmojiPresentation);
        if (showsAsTextByDefault(code) && !selected)
            result += QChar(kEmojiPresentation);
    }
    return result;
}

QFont font(double size) {
    QFont face = MRVDesign::system(size, MRVDesign::Weight::regular);
    face.setFamilies({QStringLiteral("Noto Color Emoji"), face.family()});
    return face;
}

} // namespace EmojiText

/*
 * Counts the words of a text and guesses its language from its characters. Both walk the text once
 * by code points or by user-perceived characters, so surrogate pairs are never split. Pure ASCII
 * text takes a shorter path through the word count, without the boundary finder.
 */
#include "stores/TextAnalysis.h"

#include <QTextBoundaryFinder>

#include <array>

namespace TextAnalysis {

namespace {

// Tab to carriage return and the space are what QChar::isSpace accepts within ASCII, so both paths
// of wordCount() agree.
bool isAsciiSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The code point that starts at `at` (a lone surrogate stands for itself).
char32_t codePointAt(const QString& text, qsizetype at) {
    const QChar first = text.at(at);
    if (first.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(first, text.at(at + 1));
    return first.unicode();
}

bool isAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

// A word is counted where a non-space follows a space or the start, so runs of spaces add nothing:
// "a  b" gives 2.
qint64 wordCount(const QString& text) {
    qint64 words = 0;
    bool inWord = false;
    if (isAscii(text)) {
        // In ASCII every character is one code point but CR LF, which separates either way.
        for (const QChar c : text) {
            const bool separator = isAsciiSpace(c.unicode());
            if (!separator && !inWord)
                ++words;
            inWord = !separator;
        }
        return words;
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // `start` trails one boundary behind `end`, so each step judges the character between them by
    // its first code point.
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const bool separator = QChar::isSpace(codePointAt(text, start));
        if (!separator && !inWord)
            ++words;
        inWord = !separator;
        start = end;
    }
    return words;
}

std::optional<QString> detectLanguage(const QString& text) {
    constexpr qsizetype kCharacters = 500;
    qsizetype length = text.size();
    if (length > kCharacters) {
        // Cut after the 500th user-perceived character.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        qsizetype boundary = 0;
        // If the text has fewer than 500 such characters, the finder returns -1 and `length` stays
        // at the last boundary, the end of the text.
        for (qsizetype i = 0; i < kCharacters && boundary != -1; ++i) {
            boundary = graphemes.toNextBoundary();
            if (boundary != -1)
                length = boundary;
        }
    }

    // "hi", "bn", "pa", "gu", "or", "ta", "te", "kn", "ml", then "ur".
    static const std::array<QString, 10> kCodes{
        QStringLiteral("hi"), QStringLiteral("bn"), QStringLiteral("pa"), QStringLiteral("gu"),
        QStringLiteral("or"), QStringLiteral("ta"), QStringLiteral("te"), QStringLiteral("kn"),
        QStringLiteral("ml"), QStringLiteral("ur")};
    std::array<qint64, 10> counts{};
    constexpr std::size_t kArabic = 9;
    qint64 total = 0;
    qint64 latin = 0;
    for (qsizetype at = 0; at < length;) {
        const char32_t c = codePointAt(text, at);
        at += c > 0xFFFF ? 2 : 1;
        if (QChar::isSpace(c))
            continue;
        ++total;
        // These nine scripts lie in consecutive blocks of 128 code points, in the order of kCodes.
        // For U+0B95, 0x295 >> 7 is 5, which is "ta"; the upper bound 0x0D7F gives 8, so slot 9
        // stays free for Arabic.
        if (c >= 0x0900 && c <= 0x0D7F)
            ++counts[(c - 0x0900) >> 7];
        else if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F))
            ++counts[kArabic];
        else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
            ++latin;
    }
    if (total == 0)
        return std::nullopt;

    // A tenth of the non-space characters is enough, but at least 5: a total of 30 needs 5, a
    // total of 320 needs 32.
    const qint64 threshold = total < 50 ? 5 : total / 10;
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    // Tested before Latin, so 10 Devanagari characters among 90 ASCII letters still give "hi".
    if (counts[best] >= threshold)
        return kCodes[best];
    if (latin >= std::max(threshold, total / 2))
        return QStringLiteral("en");
    return std::nullopt;
}

} // namespace TextAnalysis

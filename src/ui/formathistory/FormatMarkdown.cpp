/*
 * Turns lines led by a typographic bullet into Markdown list items, building a new string line by
 * line. Text that holds no such glyph is returned as it came; otherwise normalizeBullets cuts out
 * each line and puts its line feed back, while appendLine copies or rewrites what lies between.
 */
#include "ui/formathistory/FormatMarkdown.h"

#include <QStringView>

#include <algorithm>

namespace FormatMarkdown {

namespace {

bool isBulletGlyph(QChar c) {
    switch (c.unicode()) {
    case 0x2022: // bullet
    case 0x2023: // triangular bullet
    case 0x25CF: // black circle
    case 0x25AA: // black small square
    case 0x2219: // bullet operator
    case 0x00B7: // middle dot
        return true;
    default:
        return false;
    }
}

bool containsBulletGlyph(const QString& text) {
    return std::any_of(text.begin(), text.end(), isBulletGlyph);
}

// Appends the line, rewritten when it starts with a bullet that stands alone as a character.
void appendLine(QString& out, QStringView line) {
    qsizetype indent = 0;
    while (indent < line.size() && (line[indent] == u' ' || line[indent] == u'\t'))
        ++indent;
    const qsizetype glyph = indent;
    // A combining mark forms one character with the glyph before it; replacing the glyph would
    // leave the mark sitting on the marker's space.
    const bool combined = glyph + 1 < line.size() && line[glyph + 1].isMark();
    if (glyph >= line.size() || !isBulletGlyph(line[glyph]) || combined) {
        out += line;
        return;
    }
    qsizetype rest = glyph + 1;
    while (rest < line.size() && line[rest] == u' ')
        ++rest;
    out += line.first(indent);
    out += QLatin1String("- ");
    out += line.sliced(rest);
}

} // namespace

QString normalizeBullets(const QString& text) {
    if (!containsBulletGlyph(text))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // In "a\r\n• b" the feed ends no line, so the bullet counts as mid-line and stays.
        if (text[i] != u'\n' || (i > 0 && text[i - 1] == u'\r'))
            continue;
        appendLine(out, QStringView(text).sliced(start, i - start));
        out += u'\n';
        start = i + 1;
    }
    appendLine(out, QStringView(text).sliced(start));
    return out;
}

} // namespace FormatMarkdown

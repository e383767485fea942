/*
 * Estimates how costly a Markdown text is from one pass over its lines, without parsing it, and
 * holds the counts against fixed bounds. costOf takes the nesting from prefixOf, then scans the
 * rest of each line for span marks and long words, carrying the table state from line to line. One
 * fits judges these estimates, the other the counts of a tree.
 */
#include "ui/formathistory/MarkdownBudget.h"

#include <algorithm>

namespace MarkdownBudget {

namespace {

// UTF-8 bytes of the text, counted up to just past `limit`.
qsizetype utf8Bytes(const QString& text, qsizetype limit) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size() && bytes <= limit; ++i) {
        const char16_t c = text.at(i).unicode();
        // A surrogate pair is four bytes: two for each half.
        bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : QChar::isSurrogate(c) ? 2 : 3;
    }
    return bytes;
}

bool opensOrClosesSpan(char16_t c) {
    return c == u'*' || c == u'_' || c == u'~' || c == u'`' || c == u'[' || c == u']' ||
           c == u'<' || c == u'>';
}

bool isBlank(QStringView line) {
    // Lines are split at line feeds alone, so an empty line ending in CRLF still holds a carriage
    // return and must count as blank to end a table.
    return std::all_of(line.begin(), line.end(),
                       [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r'; });
}

// "|---|:-:|": the row under a table's header.
bool isDelimiterRow(QStringView line) {
    bool dash = false;
    for (const QChar c : line) {
        if (c == u'-')
            dash = true;
        else if (c != u'|' && c != u':' && c != u' ' && c != u'\t' && c != u'\r')
            return false;
    }
    // Without the pipe, a plain rule such as "---" would pass for a table row.
    return dash && line.contains(u'|');
}

// Where the line's content starts after its quote markers, list markers and indentation, and
// how deep that nests it.
struct Prefix {
    qsizetype end = 0;
    qsizetype depth = 0;
};

Prefix prefixOf(QStringView line) {
    Prefix prefix;
    qsizetype columns = 0;
    qsizetype i = 0;
    // Spaces between markers count as indentation too: "  - > 1. a" has three markers and five
    // spaces, so depth is 3 + 5 / 2 = 5, and end is 9, at the "a".
    while (i < line.size()) {
        const char16_t c = line.at(i).unicode();
        const bool followedBySpace =
            i + 1 < line.size() && (line.at(i + 1) == u' ' || line.at(i + 1) == u'\t');
        if (c == u' ') {
            ++columns;
        } else if (c == u'\t') {
            columns += 4;
        } else if (c == u'>') {
            ++prefix.depth;
        } else if ((c == u'-' || c == u'*' || c == u'+') && followedBySpace) {
            ++prefix.depth;
        } else if (c >= u'0' && c <= u'9') {
            qsizetype digits = i;
            while (digits < line.size() && line.at(digits).isDigit())
                ++digits;
            // Digits that start no list item, as in "2024 was", are content: the break leaves the
            // outer loop with i still on the first digit.
            if (digits + 1 >= line.size() || (line.at(digits) != u'.' && line.at(digits) != u')') ||
                (line.at(digits + 1) != u' ' && line.at(digits + 1) != u'\t'))
                break;
            ++prefix.depth;
            i = digits;
        } else {
            break;
        }
        ++i;
    }
    // Two columns of indentation are enough to nest a list.
    prefix.depth += columns / 2;
    prefix.end = i;
    return prefix;
}

} // namespace

Cost costOf(const QString& markdown) {
    Cost cost;
    cost.bytes = utf8Bytes(markdown, maxBytes);
    // The byte count alone makes fits refuse, so the other counts aren't needed.
    if (cost.bytes > maxBytes)
        return cost;
    qsizetype tableColumns = 0; // of the table the lines are in; 0 outside one
    qsizetype previousCells = 0;
    qsizetype widestLine = 0; // in cells
    for (const QStringView line : QStringView(markdown).tokenize(u'\n')) {
        if (isBlank(line)) {
            tableColumns = 0;
            previousCells = 0;
            continue;
        }
        ++cost.lines;
        const Prefix prefix = prefixOf(line);
        cost.nesting = std::max(cost.nesting, prefix.depth);
        // Outer pipes count as well: "|a|b|" gives 4 cells, an estimate on the high side.
        const qsizetype cells = line.count(u'|') + 1;
        widestLine = std::max(widestLine, cells);
        // A table needs a line with a pipe right above the delimiter row. "a|b" over "-|-|-" gives
        // 3 columns, and each later row up to a blank line costs at least 3 cells, even a lone
        // "x".
        if (tableColumns == 0 && previousCells > 1 && isDelimiterRow(line))
            tableColumns = std::max(previousCells, cells);
        if (tableColumns > 0)
            cost.tableCells += std::max(tableColumns, cells);
        else if (cells > 1)
            cost.tableCells += cells;
        previousCells = cells;
        char16_t run = 0;
        qsizetype word = 0;
        for (qsizetype i = prefix.end; i < line.size(); ++i) {
            const char16_t c = line.at(i).unicode();
            // A run of one mark counts once: "**" is one run, "**_" two, and "* *" two because the
            // space resets it.
            if (opensOrClosesSpan(c) && c != run)
                ++cost.delimiterRuns;
            run = opensOrClosesSpan(c) ? c : 0;
            word = c == u' ' || c == u'\t' ? 0 : word + 1;
            cost.longestWord = std::max(cost.longestWord, word);
        }
    }
    // Charges every non-blank line at the widest one's cells: ten lines, one of them with 5 cells,
    // give 50.
    cost.parsedCells = widestLine * cost.lines;
    return cost;
}

bool fits(const QString& markdown) {
    const Cost cost = costOf(markdown);
    return cost.bytes <= maxBytes && cost.tableCells <= maxTableCells && cost.lines <= maxLines &&
           cost.nesting <= maxNesting && cost.delimiterRuns <= maxDelimiterRuns &&
           cost.longestWord <= maxWordLength && cost.parsedCells <= maxParsedCells;
}

bool fits(const TreeCost& cost) {
    return cost.tableCells <= maxTableCells && cost.nodes <= maxNodes && cost.depth <= maxDepth &&
           cost.inlineMarks <= maxInlineMarks;
}

} // namespace MarkdownBudget

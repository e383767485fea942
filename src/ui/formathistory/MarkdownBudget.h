#pragma once

#include <QString>

// What a Markdown text would cost to format, read in one pass over the text before any parser
// sees it. The parser and the text layout both have inputs that take seconds or gigabytes
// (a table of a million cells, thousands of unmatched emphasis markers, deep nesting); a text
// over any bound is shown as plain text instead.
namespace MarkdownBudget {

// UTF-8 bytes.
inline constexpr qsizetype maxBytes = 32 * 1024;
// Cells of all tables together, counting the cells the parser adds to short rows.
inline constexpr qsizetype maxTableCells = 1000;
// Lines that hold something: each starts or continues a block.
inline constexpr qsizetype maxLines = 1500;
// Block quote markers and list indentation in front of a line.
inline constexpr qsizetype maxNesting = 16;
// Runs of the characters that open or close inline spans (* _ ~ ` [ ] < >).
inline constexpr qsizetype maxDelimiterRuns = 1500;
// Characters between two spaces: a line that can only break anywhere takes long to lay out.
inline constexpr qsizetype maxWordLength = 300;

struct Cost {
    qsizetype bytes = 0;
    qsizetype tableCells = 0;
    qsizetype lines = 0;
    qsizetype nesting = 0;
    qsizetype delimiterRuns = 0;
    qsizetype longestWord = 0;
};

// The cost of the text; a text over `maxBytes` is not read further (its bytes say enough).
Cost costOf(const QString& markdown);
// Every figure of the text's cost within its bound.
bool fits(const QString& markdown);

} // namespace MarkdownBudget

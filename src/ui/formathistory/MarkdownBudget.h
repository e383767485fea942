#pragma once

#include <QString>

// What a Markdown text costs to format. The parser and the text layout both have inputs that
// take seconds or gigabytes (a table of a million cells, thousands of unmatched emphasis
// markers, deep nesting); a text over any bound is shown as plain text instead. Two checks: one
// pass over the text before the parser sees it (a cheap first filter, which also keeps what the
// parser itself builds small), then the parsed tree, counted before any document is built from
// it, which decides.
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
// The most table cells the parser could make of the text: it fills every row of a table up to
// its header's width, so a table has at most (the most cells of any line) × (lines) cells.
inline constexpr qsizetype maxParsedCells = 250'000;

// The parsed tree. Table cells are rows × columns of every table node, as the document builds
// them; `maxTableCells` holds for them too.
// Nodes of every kind.
inline constexpr qsizetype maxNodes = 12'000;
// Nodes from the root to the deepest leaf, blocks and inline spans together.
inline constexpr qsizetype maxDepth = 48;
// Emphasis, strong, strikethrough, code and link spans: each switches the text's format.
inline constexpr qsizetype maxInlineMarks = 750;

struct Cost {
    qsizetype bytes = 0;
    qsizetype tableCells = 0;
    qsizetype lines = 0;
    qsizetype nesting = 0;
    qsizetype delimiterRuns = 0;
    qsizetype longestWord = 0;
    qsizetype parsedCells = 0;
};

struct TreeCost {
    qsizetype tableCells = 0;
    qsizetype nodes = 0;
    qsizetype depth = 0;
    qsizetype inlineMarks = 0;
};

// The cost of the text; a text over `maxBytes` is not read further (its bytes say enough).
Cost costOf(const QString& markdown);
// Every figure of the text's cost within its bound.
bool fits(const QString& markdown);
// Every figure of the tree's cost within its bound.
bool fits(const TreeCost& cost);

} // namespace MarkdownBudget

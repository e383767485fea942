/*
 * Supplies the colours, sizes and fonts of the format history's Markdown as one constant theme,
 * built on the first call and shared from then on.
 */
#include "ui/formathistory/MarkdownTheme.h"

#include "ui/MRVDesign.h"

#include <QFontDatabase>

const MarkdownTheme& mrvFormatResult() {
    // Static, so the reference handed out stays valid after the call; Builder keeps such a
    // reference while it walks.
    static const MarkdownTheme theme = [] {
        // The sizes are pixels, and points() converts them with dotsPerInch: text of 13.5 becomes
        // 13.5 × 72 / 96 = 10.125 points.
        return MarkdownTheme{
            .text = MRVDesign::inkSoft,
            .textSize = 13.5,
            .link = MRVDesign::red,
            .codeFill = MRVDesign::cream2,
            .codeScale = 0.92,
            .headings = {{20, QFont::Bold, 18, 8},
                         {16.5, QFont::Bold, 16, 7},
                         {14, QFont::DemiBold, 14, 6}},
            .paragraphBottom = 12,
            .listItemTop = 4,
            .quoteText = MRVDesign::inkMute,
            .quoteBar = MRVDesign::cream3,
            .quoteInset = 12,
            .quoteBarWidth = 3,
            .codeBlockSize = 12,
            .codeBlockInset = 14,
            .codeBlockRadius = 10,
            .codeBlockFill = MRVDesign::paper,
            .tableCellSize = 12.5,
            .tableCellInset = 8,
            .tableBorder = MRVDesign::cream3,
            .monospaceFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
            .dotsPerInch = 96.0,
        };
    }();
    return theme;
}

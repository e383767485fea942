#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// The look of rendered format results. Sizes are logical pixels (the design's points).
struct MarkdownTheme {
    struct Heading {
        double size;
        QFont::Weight weight;
        double topMargin;
        double bottomMargin;
    };

    QColor text;      // every text
    double textSize;  // body text
    QColor link;      // link text
    QColor codeFill;  // behind inline code
    double codeScale; // inline code, relative to the text around it
    Heading headings[3];
    double paragraphBottom;
    double listItemTop;
    QColor quoteText;
    QColor quoteBar;
    double quoteInset; // between the bar's leading edge and the quote's text
    double quoteBarWidth;
    double codeBlockSize;
    double codeBlockInset;
    double codeBlockRadius;
    QColor codeBlockFill;
    double tableCellSize;
    double tableCellInset;
    QColor tableBorder;

    QString monospaceFamily; // the system's fixed-width face
    double dotsPerInch;      // logical dots per inch the windows are laid out at

    // The font size in points that draws `pixels` logical pixels high.
    double points(double pixels) const { return pixels * 72.0 / dotsPerInch; }
};

// The format history's theme. GUI thread only on first use.
const MarkdownTheme& mrvFormatResult();

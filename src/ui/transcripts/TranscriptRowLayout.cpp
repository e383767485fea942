/*
 * Works out where the parts of a transcript row go for a given width, and which part a point falls
 * on. make() places the buttons from the trailing edge and the time column from the leading edge,
 * gives the body what is left between them, and takes the row's height from the tallest of the
 * three. hitTest() reads the same rectangles, so its points must be measured from the row's top
 * left corner.
 */
#include "ui/transcripts/TranscriptRowLayout.h"

#include "ui/MRVDesign.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kRowPaddingX = 18;
constexpr double kRowPaddingY = 16;
constexpr double kRowColumnSpacing = 16;
constexpr double timeSpacing = 4;
constexpr double bodySpacing = 8;
constexpr double chipSpacing = 8;
constexpr double buttonSpacing = 4;

// The height of a meta line in the time column. Remembered by text: the line starts with an emoji
// whose glyph the font engine decodes again each time the line is measured, and many rows share
// their line.
double metaLineHeight(const QString& text) {
    // The text alone can be the key because the font and column width are the same for each call.
    // The table has no lock, so calls must stay on one thread.
    static QHash<QString, double> heights;
    if (const auto found = heights.constFind(text); found != heights.cend())
        return *found;
    // Emptied when full, to bound its memory; lines still in use are measured again.
    if (heights.size() >= 4096)
        heights.clear();
    const QRectF meta = QFontMetricsF(TranscriptRowLayout::metaFont())
                            .boundingRect(QRectF(0, 0, TranscriptRowLayout::timeColumnWidth, 1e6),
                                          Qt::TextWordWrap | Qt::AlignLeft, text);
    return *heights.insert(text, std::ceil(meta.height()));
}

} // namespace

// Fonts are made once: a long list lays out thousands of rows.
QFont TranscriptRowLayout::timeFont() {
    static const QFont font = MRVDesign::monospaced(13, MRVDesign::Weight::semibold);
    return font;
}

QFont TranscriptRowLayout::metaFont() {
    static const QFont font = MRVDesign::monospaced(11, MRVDesign::Weight::regular);
    return font;
}

QFont TranscriptRowLayout::bodyFont(TranscriptRowContent::BodyStyle style) {
    static const QFont transcript = MRVDesign::gabarito(14, MRVDesign::Weight::regular);
    static const QFont failed = MRVDesign::gabarito(13, MRVDesign::Weight::regular);
    static const QFont status = [] {
        QFont font = MRVDesign::gabarito(14, MRVDesign::Weight::regular);
        font.setItalic(true);
        return font;
    }();
    switch (style) {
    case TranscriptRowContent::BodyStyle::transcript:
        return transcript;
    case TranscriptRowContent::BodyStyle::failed:
        return failed;
    case TranscriptRowContent::BodyStyle::status:
        return status;
    }
    return transcript;
}

QStringList TranscriptRowLayout::wrappedLines(const QString& text, const QFont& font, double width,
                                              int maxLines) {
    // QTextLayout breaks at a line separator, not at a newline. The swap is one character for one,
    // so line positions still fit laidOut.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    const auto lineText = [&laidOut](int start, int length) {
        QString line = laidOut.mid(start, length);
        // A line's range includes the separator that ended it, which is not to be drawn as text.
        while (line.endsWith(QChar::LineSeparator))
            line.chop(1);
        return line;
    };
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last line allowed; a maxLines of 0 sets no limit. With 50 characters, a line
        // starting at 20 with 18 of them ends at 38, so there is a rest to cut; one that reaches
        // 50 is kept as it is.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const int start = line.textStart();
            const bool rest = start + line.textLength() < laidOut.size();
            if (!rest) {
                lines << lineText(start, line.textLength());
                break;
            }
            // The rest of the text on one line, cut with an ellipsis where it overflows.
            QString remaining = lineText(start, static_cast<int>(laidOut.size()) - start);
            remaining.replace(QChar::LineSeparator, QLatin1Char(' '));
            const QFontMetricsF metrics(font);
            QString cut = metrics.elidedText(remaining, Qt::ElideRight, width);
            // Text that fits on the line once its breaks are spaces comes back whole, so it gets
            // an ellipsis of its own and is cut again if that overflows.
            if (!cut.endsWith(QChar(0x2026)))
                cut = metrics.elidedText(remaining + QChar(0x2026), Qt::ElideRight, width);
            lines << cut;
            break;
        }
        lines << lineText(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

TranscriptRowLayout TranscriptRowLayout::make(const TranscriptRowContent& content, double width) {
    TranscriptRowLayout layout;
    const double top = kRowPaddingY;
    const double left = kRowPaddingX;

    // Actions at the trailing edge: copy (succeeded only), delete, more.
    const int buttons = content.transcript ? 3 : 2;
    const double actionsWidth = buttons * buttonSide + (buttons - 1) * buttonSpacing;
    double x = width - kRowPaddingX - actionsWidth;
    // Remove and more end up in the same place with or without copy: the third button widens
    // actionsWidth by one side and one gap, and x moves on by just that much.
    if (content.transcript) {
        layout.copy = QRectF(x, top, buttonSide, buttonSide);
        x += buttonSide + buttonSpacing;
    }
    layout.remove = QRectF(x, top, buttonSide, buttonSide);
    layout.more = QRectF(x + buttonSide + buttonSpacing, top, buttonSide, buttonSide);

    // The time column.
    const QFontMetricsF timeMetrics(timeFont());
    layout.time = QRectF(left, top, timeColumnWidth, timeMetrics.height());
    double timeBottom = layout.time.bottom();
    if (!content.metaLine.isEmpty()) {
        layout.metaLine = QRectF(left, timeBottom + timeSpacing, timeColumnWidth,
                                 metaLineHeight(content.metaLine));
        timeBottom = layout.metaLine.bottom();
    }

    // The body between them.
    const double bodyLeft = left + timeColumnWidth + kRowColumnSpacing;
    // A row too narrow for its columns would give a negative width here.
    const double bodyWidth =
        std::max(0.0, width - kRowPaddingX - actionsWidth - kRowColumnSpacing - bodyLeft);
    const QFont font = bodyFont(content.bodyStyle);
    // Status texts wrap in full; transcripts and failure texts stop at two lines.
    const int maxLines = content.bodyStyle == TranscriptRowContent::BodyStyle::status ? 0 : 2;
    layout.bodyLines = wrappedLines(content.body, font, bodyWidth, maxLines);
    layout.bodyLineHeight = QFontMetricsF(font).lineSpacing();
    layout.body = QRectF(bodyLeft, top, bodyWidth,
                         std::max<qsizetype>(1, layout.bodyLines.size()) * layout.bodyLineHeight);
    double bodyBottom = layout.body.bottom();
    if (!content.chips.isEmpty()) {
        double chipX = bodyLeft;
        const double chipTop = bodyBottom + bodySpacing;
        for (const MetaChip::Kind& chip : content.chips) {
            const QSizeF size = MetaChip::size(chip);
            layout.chips << QRectF(QPointF(chipX, chipTop), size);
            chipX += size.width() + chipSpacing;
            bodyBottom = std::max(bodyBottom, chipTop + size.height());
        }
    }

    // The top padding is already in these positions, so just the bottom one is added: a content
    // bottom of 71.2 gives 87.2, rounded up to 88.
    const double contentBottom = std::max({timeBottom, bodyBottom, top + buttonSide});
    layout.height = std::ceil(contentBottom + kRowPaddingY);
    layout.card = QRectF(0, 0, width, layout.height);
    return layout;
}

TranscriptRowLayout::Part TranscriptRowLayout::hitTest(const QPointF& point) const {
    if (!card.contains(point))
        return Part::none;
    // The buttons lie on the card, so they are tested before falling back to it; copy is unset for
    // a row without a transcript.
    if (copy && copy->contains(point))
        return Part::copy;
    if (remove.contains(point))
        return Part::remove;
    if (more.contains(point))
        return Part::more;
    return Part::card;
}

#pragma once

#include "ui/transcripts/TranscriptRowContent.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QStringList>

#include <optional>

// Where everything of a transcript row goes at a given width, with the card's top left at the
// origin. Painting, clicks, tooltips and tests all read these rectangles.
struct TranscriptRowLayout {
    // What a point of the row falls on.
    enum class Part { none, card, copy, remove, more };

    static constexpr double buttonSide = 30;
    static constexpr double timeColumnWidth = 72;

    double height = 0;
    QRectF card;
    QRectF time;
    QRectF metaLine;
    // The body text, cut into its drawn lines (at most two for a transcript or an error).
    QStringList bodyLines;
    QRectF body;
    double bodyLineHeight = 0;
    QList<QRectF> chips; // one per chip of the content, in order
    std::optional<QRectF> copy;
    QRectF remove;
    QRectF more;

    static TranscriptRowLayout make(const TranscriptRowContent& content, double width);
    Part hitTest(const QPointF& point) const;

    static QFont timeFont();
    static QFont metaFont();
    static QFont bodyFont(TranscriptRowContent::BodyStyle style);
    // The text cut into lines of at most `width`, line breaks kept; the last of `maxLines`
    // lines ends in "…" when text is left over (no limit when maxLines is 0).
    static QStringList wrappedLines(const QString& text, const QFont& font, double width,
                                    int maxLines);
};

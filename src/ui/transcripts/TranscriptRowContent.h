#pragma once

#include "stores/StoredRecording.h"
#include "ui/kit/MetaChip.h"

#include <QList>
#include <QString>

#include <optional>

// What a transcript row shows of one recording: the time, the duration and size line, the
// snippet or status text, the chips and whether it can be copied.
struct TranscriptRowContent {
    enum class BodyStyle { transcript, failed, status };

    static const QString awaitingText;
    static const QString processingText;
    static constexpr qsizetype snippetLimit = 200;

    QString time;
    QString metaLine;
    QString body;
    BodyStyle bodyStyle = BodyStyle::status;
    QList<MetaChip::Kind> chips;
    // The whole transcript of a succeeded recording, which the copy tile copies.
    std::optional<QString> transcript;

    friend bool operator==(const TranscriptRowContent&, const TranscriptRowContent&) = default;

    // `languageBadge` is the badge of the language chip, `words` the transcript's word count.
    static TranscriptRowContent of(const StoredRecording& recording,
                                   const std::optional<QString>& languageBadge, qint64 words);
    // "⏱ 1:05 · 48 KB": the duration in minutes and seconds (a duration that is no usable
    // number reads "—"), and the file size while the audio is there.
    static QString metaLineOf(const StoredRecording& recording);
    // "⏱ 1:05", "⏱ 62:05"; "⏱ —" for a duration that is no usable number.
    static QString durationText(double seconds);
};

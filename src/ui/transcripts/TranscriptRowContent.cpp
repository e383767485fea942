/*
 * Turns a stored recording into the ready-to-show strings and chips of its row, with no drawing or
 * measuring. of() fills the pieces from the recording's status and optional fields, and
 * metaLineOf() and durationText() build the line under the time.
 */
#include "ui/transcripts/TranscriptRowContent.h"

#include "core/CheckedNumber.h"
#include "ui/kit/TranscriptFormatters.h"

const QString TranscriptRowContent::awaitingText = QStringLiteral("Awaiting transcription…");
const QString TranscriptRowContent::processingText = QStringLiteral("Transcribing on the server…");

QString TranscriptRowContent::durationText(double seconds) {
    const QString stopwatch = QStringLiteral("⏱ ");
    // The range check comes first, so that the conversion sees a finite value within these bounds;
    // if either step fails, the dash is shown.
    const std::optional<qint64> whole = CheckedNumber::finiteInRange(seconds, 0, 2147483648.0)
                                            ? CheckedNumber::toInteger<qint64>(seconds)
                                            : std::nullopt;
    if (!whole)
        return stopwatch + QStringLiteral("—");
    // Minutes are not carried into hours: 3725 seconds give 62 and 5, shown as 62:05.
    return stopwatch +
           QStringLiteral("%1:%2").arg(*whole / 60).arg(*whole % 60, 2, 10, QLatin1Char('0'));
}

QString TranscriptRowContent::metaLineOf(const StoredRecording& recording) {
    QStringList parts;
    if (recording.duration)
        parts << durationText(*recording.duration);
    if (!recording.fileName.isEmpty() && recording.fileSize > 0)
        parts << TranscriptFormatters::byteCount(recording.fileSize);
    // The narrow time column wraps the line between its parts, never inside one ("6" / "KB").
    for (QString& part : parts)
        part.replace(QLatin1Char(' '), QChar(0x00A0));
    // The separator joins after the spaces inside the parts were made non-breaking, so its own
    // plain spaces are the places left to wrap.
    return parts.join(QStringLiteral(" · "));
}

TranscriptRowContent TranscriptRowContent::of(const StoredRecording& recording,
                                              const std::optional<QString>& languageBadge,
                                              qint64 words) {
    TranscriptRowContent content;
    content.time = TranscriptFormatters::clock(recording.createdAt);
    content.metaLine = metaLineOf(recording);
    const RecordingStatus& status = recording.status;
    switch (status.kind()) {
    case RecordingStatus::Case::succeeded:
        content.body = TranscriptFormatters::snippet(status.payload(), snippetLimit);
        content.bodyStyle = BodyStyle::transcript;
        // The full text, not the snippet. Its presence is what gives the row a copy button in
        // TranscriptRowLayout::make(), so other statuses leave it unset.
        content.transcript = status.payload();
        break;
    case RecordingStatus::Case::failed:
        content.body = TranscriptFormatters::snippet(status.payload(), snippetLimit);
        content.bodyStyle = BodyStyle::failed;
        break;
    case RecordingStatus::Case::awaiting:
        // bodyStyle keeps its default, status, here and for processing.
        content.body = awaitingText;
        break;
    case RecordingStatus::Case::processing:
        content.body = processingText;
        break;
    }
    if (recording.deliveredTo)
        content.chips << MetaChip::Kind::makeDestination(*recording.deliveredTo);
    if (languageBadge)
        content.chips << MetaChip::Kind::language(*languageBadge);
    // A count of 0 gets no chip.
    if (status.isSucceeded() && words > 0)
        content.chips << MetaChip::Kind::wordCount(words);
    if (status.kind() == RecordingStatus::Case::failed)
        content.chips << MetaChip::Kind::failed();
    return content;
}

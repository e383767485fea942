/*
 * Maps a format run's outcome to its JSON text and back; matching is exact and case-sensitive, so
 * any other text reads as nullopt, never as a default.
 */
#include "stores/FormatOutcome.h"

QString rawValue(FormatOutcome outcome) {
    return outcome == FormatOutcome::pastedInPlace ? QStringLiteral("pastedInPlace")
                                                   : QStringLiteral("copiedToClipboard");
}

std::optional<FormatOutcome> formatOutcomeFromRawValue(const QString& text) {
    if (text == QLatin1String("pastedInPlace"))
        return FormatOutcome::pastedInPlace;
    if (text == QLatin1String("copiedToClipboard"))
        return FormatOutcome::copiedToClipboard;
    return std::nullopt;
}

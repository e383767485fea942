#pragma once

#include <QString>

#include <optional>

// Where the result of a format run went.
enum class FormatOutcome {
    pastedInPlace,     // pasted over the selection
    copiedToClipboard, // left on the clipboard
};

// "pastedInPlace" / "copiedToClipboard": the JSON form.
QString rawValue(FormatOutcome outcome);
std::optional<FormatOutcome> formatOutcomeFromRawValue(const QString& text);

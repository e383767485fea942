#pragma once

#include <QString>

// Where a finished text goes: pasted at the cursor of the application in front, or only left
// on the clipboard. Stored in the settings as its case name.
enum class OutputMode {
    pasteAtCursor,
    clipboardOnly,
};

inline QString caseName(OutputMode mode) {
    return mode == OutputMode::pasteAtCursor ? QStringLiteral("pasteAtCursor")
                                             : QStringLiteral("clipboardOnly");
}

#pragma once

// Where a finished text goes: pasted at the cursor of the application in front, or only left
// on the clipboard. The settings model stores it as its case name.
enum class OutputMode {
    pasteAtCursor,
    clipboardOnly,
};

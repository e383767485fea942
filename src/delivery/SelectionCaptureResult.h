#pragma once

#include <QString>

// What a selection capture found.
struct SelectionCaptureResult {
    enum class Kind {
        captured,                // text holds the copied selection, untrimmed
        nothingSelected,         // the copy brought no new text, or only whitespace
        accessibilityNotTrusted, // no keystroke can be sent; the clipboard was not touched
    };

    Kind kind = Kind::nothingSelected;
    QString text;

    friend bool operator==(const SelectionCaptureResult&, const SelectionCaptureResult&) = default;
};

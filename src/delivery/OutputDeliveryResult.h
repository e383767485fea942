#pragma once

#include <QString>

// How a delivered text reached the user.
struct OutputDeliveryResult {
    enum class Kind {
        pastedAtCursor,        // on the clipboard, and the paste keystroke was sent
        copiedToClipboard,     // clipboard-only mode: on the clipboard, nothing sent
        accessibilityFallback, // paste mode, but the paste could not be sent: on the clipboard
    };

    Kind kind = Kind::copiedToClipboard;
    QString message; // for accessibilityFallback: what to tell the user

    static OutputDeliveryResult accessibilityFallback();

    friend bool operator==(const OutputDeliveryResult&, const OutputDeliveryResult&) = default;
};

#pragma once

#include <QString>

#include <optional>

// What one block of the offline models card shows: a status line, or a caption with a
// progress bar while a download runs, and at most one button.
struct ModelRowState {
    // The colour of the status dot and line.
    enum class Tone { muted, negative, positive };
    // The trailing button: "Download" (dark) or "Retry" (normal).
    enum class Action { none, download, retry };

    std::optional<QString> statusText;
    Tone statusTone = Tone::muted;
    // 0 to 1 when present (values from outside are clamped by the states that make them).
    std::optional<double> progress;
    std::optional<QString> label;
    Action action = Action::none;

    // The caption over the progress bar.
    [[nodiscard]] QString caption() const { return label.value_or(QStringLiteral("Downloading")); }

    friend bool operator==(const ModelRowState&, const ModelRowState&) = default;
};

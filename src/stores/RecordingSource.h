#pragma once

#include <QString>

#include <optional>

// How the audio of a recording reached the application.
enum class RecordingSource {
    recorded, // captured from the microphone by a dictation
    imported, // an audio file the user imported
};

// "recorded" / "imported": the JSON form and the text of the log lines.
QString rawValue(RecordingSource source);
std::optional<RecordingSource> recordingSourceFromRawValue(const QString& text);

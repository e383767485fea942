#pragma once

#include "ui/settings/SettingsPane.h"

struct WindowContext;

// The microphone, auto-stop on silence, where the transcript goes and its clean-up.
class RecordingPane : public SettingsPane {
    Q_OBJECT
public:
    explicit RecordingPane(const WindowContext& context, QWidget* parent = nullptr);

    // "Stop recording after 2 seconds of silence.": the whole seconds, the fraction cut off; a
    // value that is not a finite number of seconds between 0 and a day reads as 2.
    static QString autoStopDescription(double seconds);
};

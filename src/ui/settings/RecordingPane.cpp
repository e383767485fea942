/*
 * Builds the Recording pane from a stack of rows whose controls stay in step with AppSettings in
 * both directions. A change made in a control is written through a setter, and a change made
 * elsewhere comes back through the matching changed signal. The constructor wires the microphone
 * picker and the auto-stop text by hand; the toggles and the output mode get their getter, setter
 * and signal through BoundControls.
 */
#include "ui/settings/RecordingPane.h"

#include "app/WindowContext.h"
#include "ui/MicrophonePicker.h"
#include "ui/settings/BoundControls.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

#include <cmath>

namespace {

constexpr double fallbackSeconds = 2.0;
// 86400 seconds. The bound also keeps the value far inside the range of long long for the cast in
// autoStopDescription.
constexpr double longestSeconds = 24 * 60 * 60;

} // namespace

QString RecordingPane::autoStopDescription(double seconds) {
    // The finite test is needed because NaN is false in both comparisons and would otherwise reach
    // the cast. For example, 2.9 passes and shows as 2, while 90000 exceeds 86400 and is replaced
    // by 2.0.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > longestSeconds)
        seconds = fallbackSeconds;
    return QStringLiteral("Stop recording after %1 seconds of silence.")
        .arg(static_cast<long long>(std::trunc(seconds)));
}

RecordingPane::RecordingPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(QStringLiteral("Recording"),
                   QStringLiteral("How dictation captures and delivers your words."), parent) {
    AppSettings& s = context.settings;

    SettingsSection* input = addSection(QStringLiteral("Input"));
    auto* picker = new MicrophonePicker;
    // Set before the connections below, so that filling in the stored choice isn't written
    // straight back to the settings.
    picker->setSelection(s.selectedMicrophoneUID());
    connect(picker, &MicrophonePicker::selectionChanged, &s,
            [&s, picker] { s.setSelectedMicrophoneUID(picker->selection()); });
    connect(&s, &AppSettings::selectedMicrophoneUIDChanged, picker,
            [&s, picker] { picker->setSelection(s.selectedMicrophoneUID()); });
    input->addWidget(new SettingsRow(QStringLiteral("Microphone"),
                                     QStringLiteral("Listening on this device."), picker,
                                     {.stacked = true}));
    auto* autoStop = new SettingsRow(QStringLiteral("Auto-stop on silence"),
                                     autoStopDescription(s.autoStopSilenceSeconds()),
                                     BoundControls::toggle(s, &AppSettings::autoStopOnSilence,
                                                           &AppSettings::setAutoStopOnSilence,
                                                           &AppSettings::autoStopOnSilenceChanged),
                                     {.last = true});
    // The toggle covers only on or off, so the length in the text needs its own connection. With
    // the row as context object, the connection ends when the row is destroyed, and the captured
    // pointer is not used after that.
    connect(&s, &AppSettings::autoStopSilenceSecondsChanged, autoStop, [&s, autoStop] {
        autoStop->setDescription(autoStopDescription(s.autoStopSilenceSeconds()));
    });
    input->addWidget(autoStop);

    SettingsSection* output = addSection(QStringLiteral("Output"));
    output->addWidget(new SettingsRow(
        QStringLiteral("Output mode"),
        QStringLiteral("What happens to your transcript when dictation ends."),
        BoundControls::segment(
            s, SettingsEnums::outputModes,
            {QStringLiteral("Paste at cursor"), QStringLiteral("Copy to clipboard")},
            &AppSettings::outputMode, &AppSettings::setOutputMode, &AppSettings::outputModeChanged),
        {}));
    MRVToggle* refine =
        BoundControls::toggle(s, &AppSettings::refineWithLLM, &AppSettings::setRefineWithLLM,
                              &AppSettings::refineWithLLMChanged);
    refine->setObjectName(QStringLiteral("mrv.settings.refineToggle"));
    output->addWidget(new SettingsRow(
        QStringLiteral("Clean up filler words & grammar"),
        QStringLiteral("Remove ums, ahs, and tighten sentences via GPT-OSS refinement."), refine,
        {.last = true}));
}

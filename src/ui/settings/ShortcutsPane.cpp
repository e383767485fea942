/*
 * Builds one section with two permanent rows and, between them, a set of recorder rows that
 * depends on the trigger style. A change of style in AppSettings calls showRecorders, which throws
 * the recorder rows away and makes new ones. The permanent rows are left alone, and their controls
 * are bound to the settings through BoundControls.
 */
#include "ui/settings/ShortcutsPane.h"

#include "app/WindowContext.h"
#include "ui/ShortcutRecorder.h"
#include "ui/settings/BoundControls.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

#include <QVBoxLayout>

ShortcutsPane::ShortcutsPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(
          QStringLiteral("Shortcuts"),
          QStringLiteral("Trigger dictation and switch formats without leaving your keyboard."),
          parent)
    , m_context(context) {
    AppSettings& s = context.settings;
    m_section = addSection(QStringLiteral("Global"));
    m_section->addWidget(new SettingsRow(
        QStringLiteral("Trigger style"),
        QStringLiteral("Press once to start, press again to stop — or use separate keys."),
        BoundControls::segment(s, SettingsEnums::triggerStyles,
                               {QStringLiteral("One shortcut"), QStringLiteral("Two shortcuts")},
                               &AppSettings::triggerStyle, &AppSettings::setTriggerStyle,
                               &AppSettings::triggerStyleChanged),
        {}));
    m_section->addWidget(new SettingsRow(
        QStringLiteral("Cancel with Escape"),
        QStringLiteral("Press Esc while the recording HUD is visible to discard the take. Esc is "
                       "captured only during recording; turn this off to keep Esc available for "
                       "everything else mid-dictation."),
        BoundControls::toggle(s, &AppSettings::escToCancelEnabled,
                              &AppSettings::setEscToCancelEnabled,
                              &AppSettings::escToCancelEnabledChanged),
        {.last = true}));
    // Runs after both permanent rows are in the card, because the recorder rows are inserted at
    // positions counted from the first of them.
    showRecorders();
    connect(&s, &AppSettings::triggerStyleChanged, this, &ShortcutsPane::showRecorders);
}

void ShortcutsPane::showRecorders() {
    // Deletes the old rows at once, together with their recorders, and Qt takes them out of the
    // card's layout. The positions used below are therefore the same on each call. The row with
    // the trigger style control isn't in this list, so the control that may have started the
    // change survives it.
    qDeleteAll(m_recorderRows);
    m_recorderRows.clear();
    struct Recorder {
        HotkeyName name;
        QString label;
        QString description;
    };
    // One shortcut gives a single toggle recorder; any other style gives separate start and stop
    // recorders, in that order.
    const QList<Recorder> recorders =
        m_context.settings.triggerStyle() == TriggerStyle::oneShortcut
            ? QList<Recorder>{{HotkeyName::toggleRecording(),
                               QStringLiteral("Start & stop dictation"),
                               QStringLiteral(
                                   "Toggles recording. Press anywhere on your computer.")}}
            : QList<Recorder>{{HotkeyName::startRecording(), QStringLiteral("Start dictation"),
                               QStringLiteral("Begin recording.")},
                              {HotkeyName::stopRecording(), QStringLiteral("Stop dictation"),
                               QStringLiteral("End recording and transcribe.")}};
    for (int i = 0; i < recorders.size(); ++i) {
        auto* row =
            new SettingsRow(recorders[i].label, recorders[i].description,
                            new ShortcutRecorder(recorders[i].name, m_context.shortcuts), {});
        // Index 0 is the trigger style row. With two shortcuts the recorders go in at 1 and 2,
        // which pushes the Escape row from 1 to 3, where it remains the last row and the one
        // without a rule.
        m_section->card()->insertWidget(1 + i, row);
        // Remembered so that the next change of style can delete exactly these rows.
        m_recorderRows.append(row);
    }
}

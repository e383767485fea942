/*
 * Builds the language and transcription settings from controls that work on the shared settings
 * object. The dropdown, the mode switch and the models card are each given that object instead of
 * being wired to one another here, so the pane has no handlers of its own. It keeps pointers to
 * the three controls after placing them in their rows.
 */
#include "ui/settings/LanguagesPane.h"

#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "ui/settings/BoundControls.h"
#include "ui/settings/LanguageDictateDropdown.h"
#include "ui/settings/OfflineModelsCard.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

#include <array>

LanguagesPane::LanguagesPane(const WindowContext& context, QWidget* parent)
    : SettingsPane(QStringLiteral("Languages & Models"),
                   QStringLiteral("Pick the language you dictate in. Heart your most-used ones — "
                                  "favorites bubble to the top."),
                   parent) {
    AppSettings& settings = context.settings;
    SettingsSection* active = addSection(QStringLiteral("Active language"));
    m_dropdown = new LanguageDictateDropdown(settings);
    active->addWidget(new SettingsRow(
        QStringLiteral("You dictate in"),
        QStringLiteral("Sets the language for your next dictation. Tap the heart in the dropdown "
                       "to favorite — favorites pin to the top and drive offline-model "
                       "downloads."),
        m_dropdown, {.last = true}));

    SettingsSection* transcription = addSection(QStringLiteral("Transcription"));
    // Values and labels are two parallel lists: online goes with the first label and offline with
    // the second, so a reordering has to be made in both.
    m_mode = BoundControls::segment(
        settings, std::array{ProcessingMode::online, ProcessingMode::offline},
        {QStringLiteral("Online"), QStringLiteral("Offline")}, &AppSettings::processingMode,
        &AppSettings::setProcessingMode, &AppSettings::processingModeChanged);
    m_mode->setObjectName(QStringLiteral("mrv.settings.processingMode"));
    transcription->addWidget(new SettingsRow(
        QStringLiteral("Where to transcribe"),
        QStringLiteral("Online is fastest. Offline keeps your audio fully on-device."), m_mode,
        {}));
    // Beyond the settings, the card needs the two services behind the offline models, both taken
    // from the window context.
    m_models = new OfflineModelsCard(settings, context.whisper, context.indicInstaller);
    transcription->addWidget(new SettingsRow(
        QStringLiteral("Offline models"),
        QStringLiteral("Required when Offline is selected. Indic Conformer covers Indian "
                       "languages; Whisper covers everything else."),
        m_models, {.stacked = true, .last = true}));
}

/*
 * Shows the state of two permissions, binds the data settings and offers to erase the recordings.
 * While the pane is visible, a timer calls readPermissions every second; it waits for the
 * microphone probe, reads whether key synthesis is available, stores both results and lets
 * showPermissions update the rows. The buttons act on these stored results. The setting controls
 * follow the change signals of AppSettings, and the erase row follows the store.
 */
#include "ui/settings/PrivacyPane.h"

#include "app/AppSettings.h"
#include "app/WindowContext.h"
#include "platform/KeySynthesizer.h"
#include "platform/SystemSettingsOpener.h"
#include "platform/X11Session.h"
#include "stores/RecordingsStore.h"
#include "ui/MRVDesign.h"
#include "ui/kit/AlertText.h"
#include "ui/kit/MRVButton.h"
#include "ui/kit/MRVDropdown.h"
#include "ui/settings/BoundControls.h"
#include "ui/settings/SettingsRow.h"
#include "ui/settings/SettingsSection.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace {

QString autoDeleteLabel(AutoDeleteAudioOption option) {
    // Without a default label, a compiler that checks enum switches can report an option added
    // later.
    switch (option) {
    case AutoDeleteAudioOption::never:
        return QStringLiteral("Never");
    case AutoDeleteAudioOption::after7Days:
        return QStringLiteral("After 7 days");
    case AutoDeleteAudioOption::after30Days:
        return QStringLiteral("After 30 days");
    case AutoDeleteAudioOption::after90Days:
        return QStringLiteral("After 90 days");
    case AutoDeleteAudioOption::immediately:
        return QStringLiteral("Immediately after transcription");
    }
    return {};
}

MRVDropdown* autoDeleteDropdown(AppSettings& settings) {
    auto* dropdown = new MRVDropdown;
    dropdown->setObjectName(QStringLiteral("mrv.settings.autoDelete"));
    // The items are added in the order of this list, so an item's index is also its position in
    // the list. Both lambdas below rely on that, each with its own copy of the list.
    const auto& options = SettingsEnums::autoDeleteAudioOptions;
    for (AutoDeleteAudioOption option : options)
        dropdown->addItem(autoDeleteLabel(option));
    const auto show = [dropdown, &settings, options] {
        const auto at = std::find(options.begin(), options.end(), settings.autoDeleteAudio());
        dropdown->setCurrentIndex(static_cast<int>(at - options.begin()));
    };
    show();
    // activated comes only from a choice by the user, not from setCurrentIndex. show can therefore
    // move the selection without writing the setting back and starting a loop.
    QObject::connect(dropdown, &QComboBox::activated, &settings, [&settings, options](int index) {
        settings.setAutoDeleteAudio(options[index]);
    });
    // With the dropdown as receiver, the connection ends when it is destroyed, so show never runs
    // with a dangling pointer.
    QObject::connect(&settings, &AppSettings::autoDeleteAudioChanged, dropdown, show);
    return dropdown;
}

} // namespace

PermissionRow::Status PrivacyPane::microphoneTag(MicrophonePermission::Status status) {
    switch (status) {
    case MicrophonePermission::Status::authorized:
        return {QStringLiteral("Granted"), MRVDesign::positive};
    case MicrophonePermission::Status::denied:
        return {QStringLiteral("Denied"), MRVDesign::red};
    case MicrophonePermission::Status::notDetermined:
        return {QStringLiteral("Not asked"), MRVDesign::inkMute};
    }
    return {QStringLiteral("Unknown"), MRVDesign::inkMute};
}

QString PrivacyPane::eraseDescription(qsizetype count) {
    // The second argument is the plural ending: 0 gives "0 transcripts", 1 gives "1 transcript"
    // and 2 gives "2 transcripts".
    return QStringLiteral("Permanently deletes %1 transcript%2. Cannot be undone.")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"));
}

PrivacyPane::PrivacyPane(const WindowContext& context, const SystemSettingsOpener& opener,
                         QWidget* parent)
    : SettingsPane(QStringLiteral("Privacy"),
                   QStringLiteral("Your voice and your notes — under your control."), parent)
    , m_context(context)
    , m_opener(opener)
    , m_micStatus(context.microphone.status()) {
    SettingsSection* permissions = addSection(QStringLiteral("Permissions"));
    m_microphone = new PermissionRow(QStringLiteral("Microphone"),
                                     QStringLiteral("Required to capture audio for transcription."),
                                     QStringLiteral("mic.fill"), MRVDesign::mint, false,
                                     [this] { openMicrophoneSettings(); });
    m_microphone->setObjectName(QStringLiteral("mrv.settings.microphonePermission"));
    permissions->addWidget(m_microphone);
    m_accessibility =
        new PermissionRow(QStringLiteral("Accessibility"),
                          QStringLiteral("Required to type transcripts at the cursor in any app."),
                          QStringLiteral("accessibility"), MRVDesign::lavender, true,
                          [this] { openAccessibilityHelp(); });
    m_accessibility->setObjectName(QStringLiteral("mrv.settings.accessibilityPermission"));
    permissions->addWidget(m_accessibility);
    // Has to be set before showPermissions(), which reads it. Together with the microphone status
    // taken in the initialiser list, it fills both rows before the first probe has answered.
    m_accessibilityTrusted = context.keys.isAvailable();
    showPermissions();

    AppSettings& s = context.settings;
    SettingsSection* data = addSection(QStringLiteral("Data"));
    data->addWidget(new SettingsRow(
        QStringLiteral("Auto-delete audio"),
        QStringLiteral("Transcripts are kept; audio can be auto-removed after the chosen period. "
                       "(Persists for now — sweeper is a followup.)"),
        autoDeleteDropdown(s), {}));
    data->addWidget(new SettingsRow(
        QStringLiteral("Send anonymous diagnostics"),
        QStringLiteral("Crash reports only. No transcripts or audio ever leave your device for "
                       "this. (Persists for now — telemetry SDK not wired.)"),
        BoundControls::toggle(s, &AppSettings::sendAnonymousDiagnostics,
                              &AppSettings::setSendAnonymousDiagnostics,
                              &AppSettings::sendAnonymousDiagnosticsChanged),
        {.last = true}));

    SettingsSection* danger = addSection(QStringLiteral("Danger zone"));
    auto* erase = new MRVButton(
        QStringLiteral("Erase all data…"), [this] { confirmErase(); }, MRVButton::Style::danger);
    erase->setObjectName(QStringLiteral("mrv.settings.eraseAll"));
    RecordingsStore& store = context.recordings;
    m_erase = new SettingsRow(QStringLiteral("Erase all transcripts & audio"),
                              eraseDescription(store.recordings().size()), erase, {.last = true});
    // Keeps the number in the description current while the pane is open, whatever changed the
    // store.
    connect(&store, &RecordingsStore::recordingsChanged, m_erase, [this, &store] {
        m_erase->setDescription(eraseDescription(store.recordings().size()));
    });
    danger->addWidget(m_erase);

    // Only prepared here; showEvent starts the timer, so a pane that is never shown never probes.
    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, [this] { readPermissions(); });
}

void PrivacyPane::showEvent(QShowEvent* event) {
    SettingsPane::showEvent(event);
    // Reads at once, as the first tick comes only a second later.
    readPermissions();
    m_poll.start();
}

void PrivacyPane::hideEvent(QHideEvent* event) {
    // A probe already running is not cancelled; its answer still updates the hidden rows.
    m_poll.stop();
    SettingsPane::hideEvent(event);
}

QCoro::Task<void> PrivacyPane::readPermissions() {
    if (m_reading) // the probe still running answers for this tick
        co_return;
    // Set before the wait, so a tick that comes during a slow probe returns at the check above
    // instead of starting a second one.
    m_reading = true;
    // The pane can be destroyed while the coroutine is suspended. The pointer lives in the
    // coroutine's frame and turns null then, so it has to be checked after the wait before any
    // member is touched.
    QPointer<PrivacyPane> self(this);
    auto probe = m_context.microphone.request();
    const MicrophonePermission::Status status = co_await probe;
    if (!self)
        co_return;
    m_reading = false;
    m_micStatus = status;
    // Read after the wait, so both rows show values from the same moment and not one from before
    // the probe.
    m_accessibilityTrusted = m_context.keys.isAvailable();
    showPermissions();
}

void PrivacyPane::showPermissions() {
    // The button shows for every status but authorized, including notDetermined, where a click
    // probes again.
    m_microphone->setStatus(microphoneTag(m_micStatus),
                            m_micStatus != MicrophonePermission::Status::authorized);
    m_accessibility->setStatus(
        m_accessibilityTrusted
            ? PermissionRow::Status{QStringLiteral("Granted"), MRVDesign::positive}
            : PermissionRow::Status{QStringLiteral("Denied"), MRVDesign::red},
        !m_accessibilityTrusted);
}

QCoro::Task<void> PrivacyPane::openMicrophoneSettings() {
    // With no answer yet there is nothing to correct in the settings, so the click asks for one.
    // If a poll is already waiting, the call returns at once and that poll updates the row.
    if (m_micStatus == MicrophonePermission::Status::notDetermined) {
        co_await readPermissions();
        co_return;
    }
    // The message is only the fallback for when the settings could not be opened.
    if (m_opener.openSoundSettings())
        co_return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Microphone"),
                                QStringLiteral("Couldn't open the sound settings. Connect a "
                                               "microphone and check that your desktop's sound "
                                               "settings list it as an input."),
                                QMessageBox::Ok, this);
    // open() returns at once instead of blocking, so the box must outlive this function and
    // deletes itself when closed. As a child of the pane, it also goes if the pane does.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void PrivacyPane::openAccessibilityHelp() {
    if (m_accessibilityTrusted)
        return;
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Accessibility"),
                                X11Session::unavailableMessage(), QMessageBox::Ok, this);
    // Keeps Qt from guessing the format, so characters that look like markup are shown as they
    // are.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void PrivacyPane::confirmErase() {
    auto* box = new QMessageBox(this);
    box->setIcon(QMessageBox::Warning);
    AlertText::apply(
        *box, QStringLiteral("Erase all transcripts & audio?"),
        QStringLiteral("This permanently deletes every recording, transcript, and audio file. "
                       "Cannot be undone."));
    box->setObjectName(QStringLiteral("mrv.settings.eraseConfirm"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* erase = box->addButton(QStringLiteral("Erase all"), QMessageBox::DestructiveRole);
    erase->setObjectName(QStringLiteral("mrv.settings.eraseConfirmed"));
    // Cancel answers both Enter and Escape, so erasing takes a deliberate choice of the other
    // button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    RecordingsStore& store = m_context.recordings;
    // The list is taken at the click, not when the box opens, so recordings added in between are
    // deleted as well. The store is the receiver, and the handler uses nothing of the pane.
    connect(erase, &QPushButton::clicked, &store,
            [&store] { store.deleteRecordings(store.recordings().toList()); });
    box->open();
}

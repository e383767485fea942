#pragma once

#include "app/AccountAccess.h"
#include "core/CancellationToken.h"
#include "core/DeliveryDestination.h"
#include "stores/FormatHistoryEntry.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ActivityPill;
class AppSettings;
class ClipboardChangeCounter;
class FormatHistoryStore;
class FrontWindow;
class HotkeyGrabber;
class KeySynthesizer;
class MurvaneAPI;
class PromptCatalog;

// The desktop and service parts a format run works through; each left empty is the
// application's own.
struct FormatRunServices {
    MurvaneAPI* api = nullptr;                          // MurvaneAPI::shared()
    PromptCatalog* catalog = nullptr;                   // PromptCatalog::shared()
    KeySynthesizer* keys = nullptr;                     // KeySynthesizer::system()
    ClipboardChangeCounter* clipboardChanges = nullptr; // ClipboardChangeCounter::shared()
    HotkeyGrabber* shortcutKeys = nullptr; // HotkeyGrabber::system(): the shortcuts' grabber
    FrontWindow* frontWindow = nullptr;    // FrontWindow::system()
    // DeliveryCapture::snapshotFrontmost
    std::function<std::optional<DeliveryDestination>()> frontmost;

    // A copy with every part left empty replaced by the application's own.
    FormatRunServices withDefaults() const;
};

// Format runs: a slot press applies the slot's format to the selection of the application in
// front and pastes the result over it; the format history page re-runs a recorded run onto the
// clipboard and inserts a recorded result. Progress and outcomes show as short messages in the
// activity pill, never over a dictation's own pill. Runs never overlap: a slot press while one
// runs is ignored. A run ends quietly when the user signs out or another signs in meanwhile.
// GUI thread only.
class FormatRunner : public QObject {
    Q_OBJECT
public:
    FormatRunner(AppSettings& settings, FormatHistoryStore& history, ActivityPill& pill,
                 AccountAccess account, FormatRunServices services = {}, QObject* parent = nullptr);
    ~FormatRunner() override;

    // A press of the slot shortcut with index 0..8 (the user's slot n = index + 1). Returns at
    // once; an empty slot, an index outside the slots or a run in progress do nothing.
    void runSlot(int index);
    // Applies the entry's format again to its original text and leaves the result on the
    // clipboard; true when that happened.
    QCoro::Task<bool> rerun(FormatHistoryEntry entry);
    // Pastes the entry's result at the cursor (or leaves it on the clipboard).
    QCoro::Task<> insertResult(FormatHistoryEntry entry);

    bool isRunning() const { return m_activeRuns > 0; }

    // The pill's messages.
    static QString nothingSelectedMessage(int slotNumber);
    static QString formatGoneMessage(int slotNumber);
    static QString pasteFailedMessage(const QString& reason);
    static QString rerunningMessage(const QString& title);
    static QString reranMessage(const QString& title);
    static const QString notTrustedMessage;
    static const QString signInMessage;
    static const QString reformattingMessage;
    static const QString appliedMessage;
    static const QString copiedResultMessage;
    static const QString insertedMessage;
    static const QString insertCopiedMessage;
    static const QString fallbackFormatTitle;

signals:
    void runningChanged(bool running);

private:
    class RunGuard;

    QCoro::Task<> runSlotFormat(QString promptId, int slotNumber);
    // The display name of the preferred language (English when none is set).
    QString languageName() const;
    void runStarted();
    void runEnded();

    void showNotice(const QString& message, bool isError);
    void showWorking(const QString& message);
    // Takes away a working message that no outcome will replace.
    void clearWorking();
    bool pillAcceptsFormatMessage() const;

    AppSettings& m_settings;
    FormatHistoryStore& m_history;
    ActivityPill& m_pill;
    AccountAccess m_account;
    FormatRunServices m_services; // every part set
    int m_activeRuns = 0;
    // Cancelled when the runner goes, so that running calls of the service end.
    CancellationToken m_cancel;
};

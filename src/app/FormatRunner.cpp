/*
 * Carries out format runs as coroutines on the GUI thread. A slot press goes through capture of
 * the selection, the service call, delivery, the notice in the pill and the history record; a
 * re-run starts from a recorded entry and ends on the clipboard, and an insert only delivers
 * stored text. Each of these opens a RunGuard, which counts the run and is asked again after every
 * wait, because the runner or the signed-in user may have changed meanwhile. Pill messages go
 * through showNotice and showWorking, which give way when the pill is showing something else.
 */
#include "app/FormatRunner.h"

#include "account/PromptCatalog.h"
#include "app/ActivityPill.h"
#include "app/AppSettings.h"
#include "delivery/DeliveryCapture.h"
#include "delivery/OutputService.h"
#include "platform/ClipboardChangeCounter.h"
#include "platform/FrontWindow.h"
#include "platform/HotkeyGrabber.h"
#include "platform/KeySynthesizer.h"
#include "service/MurvaneAPI.h"
#include "stores/FormatHistoryStore.h"
#include "stores/LanguageUsage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcFormatRunner, "com.murvane.mac.FormatRunner")

using DisplayPhase = RecordingActivityState::DisplayPhase;

const QString FormatRunner::notTrustedMessage =
    QStringLiteral("Enable Accessibility for Murvane in system settings to use format shortcuts.");
const QString FormatRunner::signInMessage =
    QStringLiteral("Sign in to Murvane to use format shortcuts.");
const QString FormatRunner::reformattingMessage = QStringLiteral("Reformatting…");
const QString FormatRunner::appliedMessage = QStringLiteral("Applied · Ctrl+Z to undo");
const QString FormatRunner::copiedResultMessage =
    QStringLiteral("Reformatted text copied — paste with Ctrl+V.");
const QString FormatRunner::insertedMessage = QStringLiteral("Inserted · Ctrl+Z to undo");
const QString FormatRunner::insertCopiedMessage = QStringLiteral("Copied — paste with Ctrl+V.");
const QString FormatRunner::fallbackFormatTitle = QStringLiteral("Format");

QString FormatRunner::nothingSelectedMessage(int slotNumber) {
    return QStringLiteral("Select some text first, then press Ctrl+Alt+%1 again.").arg(slotNumber);
}

QString FormatRunner::formatGoneMessage(int slotNumber) {
    return QStringLiteral("This format no longer exists — reassign Ctrl+Alt+%1 in Settings › "
                          "Formats.")
        .arg(slotNumber);
}

QString FormatRunner::pasteFailedMessage(const QString& reason) {
    return QStringLiteral("Reformatted, but couldn't paste it back: ") + reason;
}

QString FormatRunner::rerunningMessage(const QString& title) {
    return QStringLiteral("Re-running ") + title + QStringLiteral("…");
}

QString FormatRunner::reranMessage(const QString& title) {
    return QStringLiteral("Re-ran ") + title + QStringLiteral(" — copied to clipboard.");
}

// Keeps the runner's count of active runs for the life of one run, and tells the run after
// each suspension whether it may go on: the runner still exists and was not torn down, and,
// once the run has committed to a user, that user is still the one signed in. A run that may
// not go on takes away its working message.
class FormatRunner::RunGuard {
public:
    // Counts the run as started at once, before the coroutine that owns the guard reaches its
    // first wait.
    explicit RunGuard(FormatRunner* runner)
        : m_runner(runner)
        , m_token(runner->m_cancel) {
        runner->runStarted();
    }
    // Runs on every way out of the coroutine, early returns included, so the count always comes
    // back down. The working message goes first, so that listeners of runningChanged(false) find
    // the pill already cleared.
    ~RunGuard() {
        if (!m_runner)
            return;
        if (m_abandoned)
            m_runner->clearWorking();
        m_runner->runEnded();
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    void bindUser(std::optional<QString> userID) { m_user = std::move(userID); }
    const CancellationToken& token() const { return m_token; }

    // Must be called after each co_await and before the runner's members are used again. The null
    // test comes first because the other checks reach through the runner. With no user bound, only
    // the runner's life and its token count. Once false, the answer stays false, since m_abandoned
    // is not reset, and the destructor then clears the working message.
    bool mayGoOn() {
        if (!m_runner || m_token.isCancelled())
            m_abandoned = true;
        else if (m_user && m_runner->m_account.signedInUserID() != m_user)
            m_abandoned = true;
        if (m_abandoned)
            qCInfo(lcFormatRunner, "Format run abandoned (signed out or user switched).");
        return !m_abandoned;
    }

private:
    QPointer<FormatRunner> m_runner;
    CancellationToken m_token;
    std::optional<QString> m_user;
    bool m_abandoned = false;
};

// Works on a copy and fills only the empty parts, so a caller can replace a single service and
// keep the rest. The constructor stores the result, which is why the runs dereference the pointers
// without checking them.
FormatRunServices FormatRunServices::withDefaults() const {
    FormatRunServices own = *this;
    if (!own.api)
        own.api = &MurvaneAPI::shared();
    if (!own.catalog)
        own.catalog = &PromptCatalog::shared();
    if (!own.keys)
        own.keys = &KeySynthesizer::system();
    if (!own.clipboardChanges)
        own.clipboardChanges = &ClipboardChangeCounter::shared();
    if (!own.shortcutKeys)
        own.shortcutKeys = &HotkeyGrabber::system();
    if (!own.frontWindow)
        own.frontWindow = &FrontWindow::system();
    if (!own.frontmost)
        own.frontmost = [] { return DeliveryCapture::snapshotFrontmost(); };
    return own;
}

FormatRunner::FormatRunner(AppSettings& settings, FormatHistoryStore& history, ActivityPill& pill,
                           AccountAccess account, FormatRunServices services, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_history(history)
    , m_pill(pill)
    , m_account(std::move(account))
    , m_services(services.withDefaults()) {}

FormatRunner::~FormatRunner() {
    m_cancel.cancel();
}

void FormatRunner::runSlot(int index) {
    const AppSettings::FormatSlots assigned = m_settings.formatSlots();
    // The range is tested before the list is indexed. Indexes count from 0 and messages from 1:
    // index 2 is slot 3, shown as Ctrl+Alt+3.
    if (index < 0 || index >= assigned.size() || !assigned[index])
        return;
    if (isRunning()) {
        qCInfo(lcFormatRunner,
               "Format slot %d pressed while a format run is in progress — "
               "ignored.",
               index + 1);
        return;
    }
    // A QCoro task starts running when called, so its guard has counted the run by the time this
    // returns and a second press finds isRunning true. The task is not kept; the coroutine
    // finishes on its own.
    runSlotFormat(*assigned[index], index + 1);
}

// promptId is taken by value because the caller's slot list is gone once the first wait returns
// control to runSlot.
QCoro::Task<> FormatRunner::runSlotFormat(QString promptId, int slotNumber) {
    RunGuard guard(this);
    qCInfo(lcFormatRunner, "Format run for slot %d started.", slotNumber);

    QCoro::Task<SelectionCaptureResult> capturing =
        OutputService::captureSelection(*m_services.keys, *m_services.clipboardChanges,
                                        *m_services.shortcutKeys, *m_services.frontWindow);
    // The selection is read before the sign-in check, so a signed-out user with nothing selected
    // is told about the selection, not about signing in.
    const SelectionCaptureResult selection = co_await capturing;
    if (!guard.mayGoOn())
        co_return;
    switch (selection.kind) {
    case SelectionCaptureResult::Kind::nothingSelected:
        showNotice(nothingSelectedMessage(slotNumber), true);
        co_return;
    case SelectionCaptureResult::Kind::accessibilityNotTrusted:
        showNotice(notTrustedMessage, true);
        co_return;
    case SelectionCaptureResult::Kind::captured:
        break;
    }

    const std::optional<QString> token = m_account.usableAccessToken();
    if (!token) {
        showNotice(signInMessage, true);
        co_return;
    }
    // From here on a sign-out or a change of user ends the run. Until now the guard has watched
    // only the runner itself, as nothing had been done in a user's name.
    guard.bindUser(m_account.signedInUserID());

    showWorking(reformattingMessage);
    QCoro::Task<APIResult<QString>> applying = m_services.api->applyPrompt(
        *token, promptId, selection.text, languageName(), guard.token());
    const APIResult<QString> applied = co_await applying;
    if (!guard.mayGoOn())
        co_return;
    if (!applied.ok()) {
        const MRVAPIError& error = applied.error();
        qCWarning(lcFormatRunner, "Format for slot %d failed: %s", slotNumber,
                  qUtf8Printable(error.logText()));
        // Only a server answer with status 404 means the format is gone and the slot needs a new
        // one; a 500, for example, shows the error's own message.
        const bool formatGone = error.kind() == MRVAPIError::Kind::server && error.status() == 404;
        showNotice(formatGone ? formatGoneMessage(slotNumber) : error.message(), true);
        co_return;
    }

    QCoro::Task<OutputService::DeliveryOutcome> delivering =
        OutputService::deliver(applied.value(), OutputMode::pasteAtCursor, *m_services.keys,
                               *m_services.shortcutKeys, *m_services.frontWindow);
    const OutputService::DeliveryOutcome delivered = co_await delivering;
    if (!guard.mayGoOn())
        co_return;
    // A failed delivery ends the run here, before the history record.
    if (const auto* error = std::get_if<OutputServiceError>(&delivered)) {
        showNotice(pasteFailedMessage(message(*error)), true);
        co_return;
    }
    const bool pasted = std::get<OutputDeliveryResult>(delivered).kind ==
                        OutputDeliveryResult::Kind::pastedAtCursor;
    // Both outcomes are successes: the text was either pasted over the selection or left on the
    // clipboard, and the message tells the user which.
    showNotice(pasted ? appliedMessage : copiedResultMessage, false);

    // The catalogue is needed only for the title and emoji in the history, so it is warmed after
    // the notice and the user does not wait for it. If the run is abandoned during this wait, no
    // entry is recorded.
    QCoro::Task<> warming = m_services.catalog->warmIfNeeded(*token);
    co_await warming;
    if (!guard.mayGoOn())
        co_return;
    const std::optional<V2Prompt> prompt = m_services.catalog->prompt(promptId);
    std::optional<DeliveryDestination> destination = m_services.frontmost();
    // Murvane itself does not count as a destination; the entry is then recorded without one.
    if (destination && destination->bundleID == QString::fromUtf16(DeliveryCapture::kOwnBundleID))
        destination.reset();

    FormatHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = QDateTime::currentDateTimeUtc();
    entry.promptId = promptId;
    // A format the catalogue does not know is still recorded, under the fallback title and without
    // an emoji.
    entry.formatTitle = prompt ? prompt->title : fallbackFormatTitle;
    entry.formatEmoji = prompt ? prompt->emoji : std::nullopt;
    entry.slot = slotNumber;
    entry.destination = destination;
    entry.originalText = selection.text;
    entry.resultText = applied.value();
    entry.outcome = pasted ? FormatOutcome::pastedInPlace : FormatOutcome::copiedToClipboard;
    m_history.record(entry);
    qCInfo(lcFormatRunner, "Format run for slot %d recorded (%s).", slotNumber,
           qUtf8Printable(rawValue(entry.outcome)));
}

// Takes the entry by value, since the coroutine may outlast the caller's copy. The original text
// is sent again, not the earlier result, so repeated re-runs do not build on each other.
QCoro::Task<bool> FormatRunner::rerun(FormatHistoryEntry entry) {
    RunGuard guard(this);
    const std::optional<QString> token = m_account.usableAccessToken();
    if (!token) {
        showNotice(signInMessage, true);
        co_return false;
    }
    guard.bindUser(m_account.signedInUserID());

    showWorking(rerunningMessage(entry.formatTitle));
    QCoro::Task<APIResult<QString>> applying = m_services.api->applyPrompt(
        *token, entry.promptId, entry.originalText, languageName(), guard.token());
    const APIResult<QString> applied = co_await applying;
    if (!guard.mayGoOn())
        co_return false;
    if (!applied.ok()) {
        showNotice(applied.error().message(), true);
        co_return false;
    }

    QGuiApplication::clipboard()->setText(applied.value());
    // Updates the existing entry under its id instead of recording a new one; its outcome becomes
    // copiedToClipboard even if the first run had pasted in place.
    m_history.updateResult(entry.id, applied.value(), FormatOutcome::copiedToClipboard);
    showNotice(reranMessage(entry.formatTitle), false);
    co_return true;
}

// Needs no token and binds no user, because the text is already in the entry and the service is
// not called.
QCoro::Task<> FormatRunner::insertResult(FormatHistoryEntry entry) {
    RunGuard guard(this);
    QCoro::Task<OutputService::DeliveryOutcome> delivering =
        OutputService::deliver(entry.resultText, OutputMode::pasteAtCursor, *m_services.keys,
                               *m_services.shortcutKeys, *m_services.frontWindow);
    const OutputService::DeliveryOutcome delivered = co_await delivering;
    if (!guard.mayGoOn())
        co_return;
    if (const auto* error = std::get_if<OutputServiceError>(&delivered)) {
        showNotice(message(*error), true);
        co_return;
    }
    const bool pasted = std::get<OutputDeliveryResult>(delivered).kind ==
                        OutputDeliveryResult::Kind::pastedAtCursor;
    showNotice(pasted ? insertedMessage : insertCopiedMessage, false);
}

QString FormatRunner::languageName() const {
    return LanguageUsage::friendlyName(
        m_settings.preferredLanguage().value_or(QStringLiteral("en")));
}

void FormatRunner::runStarted() {
    // The signal marks only the change between idle and busy: a count going 1, 2, 1, 0 emits true
    // once and false once.
    if (++m_activeRuns == 1)
        emit runningChanged(true);
}

void FormatRunner::runEnded() {
    if (--m_activeRuns == 0)
        emit runningChanged(false);
}

// Format messages may replace a hidden pill or one that shows a notice or a working message. Any
// other phase, including one added later, falls to default and is left alone.
bool FormatRunner::pillAcceptsFormatMessage() const {
    switch (m_pill.state().phase().kind()) {
    case DisplayPhase::Kind::hidden:
    case DisplayPhase::Kind::notice:
    case DisplayPhase::Kind::working:
        return true;
    default:
        return false;
    }
}

void FormatRunner::showNotice(const QString& message, bool isError) {
    // A message that finds the pill taken is dropped, not kept for later; the run itself goes on.
    if (!pillAcceptsFormatMessage())
        return;
    m_pill.show(DisplayPhase::notice(message, isError));
    m_pill.dismissAfter(isError ? ActivityPill::errorNoticeDismiss : ActivityPill::noticeDismiss,
                        DisplayPhase::Kind::notice);
}

void FormatRunner::showWorking(const QString& message) {
    if (!pillAcceptsFormatMessage())
        return;
    // Calls off the dismissal an earlier notice may have scheduled: a working message has no time
    // limit and stays until an outcome replaces it or clearWorking removes it.
    m_pill.cancelDismiss();
    m_pill.show(DisplayPhase::working(message));
}

void FormatRunner::clearWorking() {
    // Hides the pill only while it shows a working message, so a notice or another phase that has
    // taken its place stays.
    if (m_pill.state().phase().kind() == DisplayPhase::Kind::working)
        m_pill.hide();
}

/*
 * Runs a table that crosses each starting point of a dictation with each way to act on it. For a
 * row, `reach()` brings the coordinator to the starting point and records the counters, `apply()`
 * performs the operation without waiting for its end, and `operationInPhase()` compares phase,
 * pill, notices, capture calls and stored recordings. Work under way is kept in task members;
 * `finishPendingWork()` waits for it, either inside the test or in `cleanup()`. Held replies last
 * a minute, so a cancel has to come before that wait.
 */
#include "support/DictationFixture.h"
#include "support/KeyProbe.h"

#include <QKeyEvent>

#include <tuple>
#include <utility>

using namespace std::chrono_literals;
using DisplayPhase = RecordingActivityState::DisplayPhase;

namespace {

// Where the dictation is when the operation arrives. The two capture moments are the waits
// of a start and of a stop, while the phase does not yet show them.
enum class From {
    idle,
    captureStarting,
    recording,
    captureStopping,
    uploading,
    transcribing,
    refining,
    error,
    // The phase is still an error, but its pill has timed out. It is a separate start because
    // Escape acts on the pill and not on the phase alone.
    errorPillGone,
};

// Some entries do nearly the same by different routes. The routes are kept apart because their
// results differ, for example in whether a notice is posted.
enum class Operation {
    toggle,
    begin,
    end,
    cancel,
    // Runs a separate stored copy, not the recording of the dictation under way.
    retry,
    escapeElsewhere, // Escape pressed in another application
    escapeHere,      // Escape pressed in this application
    // Escape as a grabbed global shortcut, which cancels without a notice, unlike the two entries
    // above.
    escapeHotkey,
    pillStop,
    pillCancel,
    pillRetry,
};

const QKeyCombination kEscape(Qt::Key_Escape);
// Long enough that a held reply never arrives during a row; a cancel aborts it at once.
constexpr std::chrono::milliseconds kHeldReply = 60s;

// The text that results from the upload reply set in `reach()`: the status "error" with code 0
// gives "(HTTP 0)".
const QString kRunFailed = QStringLiteral("Murvane: Transcription failed on the server. (HTTP 0)");
const QString kPressAgain = QStringLiteral("Cancelled. Press the shortcut again to record.");
const QString kEscCancelled = QStringLiteral("Recording cancelled.");
const QString kFinishFirst = QStringLiteral("Finish the current recording first.");

// An error counts as finished: nothing runs any more and a new start is allowed.
bool isBusy(const AppPhase& phase) {
    return phase.kind() != AppPhase::Kind::idle && phase.kind() != AppPhase::Kind::error;
}

} // namespace

// QCOMPARE prints a mismatch with this, for example "error(...)" with the message inside. The
// result comes from qstrdup, and the caller frees it.
char* toString(const AppPhase& phase) {
    // Indexed by the value of the kind, so the names must stay in the order of the enum and cover
    // all of it.
    static const char* const names[] = {"idle",         "recording", "uploading",
                                        "transcribing", "refining",  "error"};
    QByteArray text = names[static_cast<int>(phase.kind())];
    if (!phase.message().isEmpty())
        text += "(" + phase.message().toUtf8() + ")";
    return qstrdup(text.constData());
}

char* toString(const DisplayPhase& phase) {
    // The order differs from the table above because this is another enum; each table follows its
    // own.
    static const char* const names[] = {"done",     "error",     "notice",    "working",
                                        "hidden",   "recording", "uploading", "transcribing",
                                        "refining", "cancelled"};
    QByteArray text = names[static_cast<int>(phase.kind())];
    if (!phase.message().isEmpty())
        text += "(" + phase.message().toUtf8() + ")";
    return qstrdup(text.constData());
}

// The test table carries these types in its columns, which needs them known to the meta-type
// system.
Q_DECLARE_METATYPE(From)
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(AppPhase)
Q_DECLARE_METATYPE(DisplayPhase)

// The dictation's state machine: every operation in every phase, and in the two moments
// while capture starts or stops. Each row gives the phase and the pill afterwards, the notices
// posted, the calls made on the capture ("start", "stop", "cancel"), whether the microphone
// is on and how many recordings of the dictation are kept. Where an operation leaves nothing
// busy, the abandoned work is then let finish and must change nothing.
class TestCoordinatorPhases : public DictationFixture {
    Q_OBJECT

    std::optional<QCoro::Task<>> m_pending; // the start, stop or run under way before the row
    // The task of the operation itself, kept so that its end can be awaited later; `apply()`
    // returns while it may still be suspended.
    std::optional<QCoro::Task<>> m_operation;
    // A member of its own, since a retry yields a value and so has another task type.
    std::optional<QCoro::Task<std::optional<QString>>> m_retry;
    std::optional<QUuid> m_retried; // the stored copy that the retry operation runs
    // Counter values at the end of `reach()`. `captureCalls()` reports only what happened after
    // them.
    int m_starts = 0;
    int m_stops = 0;
    int m_cancels = 0;

    // Expects the fresh coordinator made by `init()`. A failed check in here leaves only this
    // function, so the caller has to ask whether the test has failed.
    void reach(From from) {
        // Comes first because the Escape and shortcut routes of `apply()` work only once the hot
        // keys are attached.
        m_coordinator->attachHotkeys();
        switch (from) {
        case From::idle:
            break;
        case From::captureStarting:
            // The start is left suspended inside the capture, so its task is stored and not run to
            // the end, which would never come.
            m_capture->holdStart = true;
            m_pending = m_coordinator->beginRecording();
            break;
        case From::recording:
            run(m_coordinator->beginRecording());
            break;
        case From::captureStopping:
            run(m_coordinator->beginRecording());
            // Set after the recording runs, so that only the stop is held.
            m_capture->holdStop = true;
            m_pending = m_coordinator->endRecordingAndProcess();
            break;
        case From::uploading:
            // The delay must be in place before the upload begins. The phase is reached without
            // waiting for the reply, so the task is only stored.
            m_fake->setDelay("POST", "note/process-note", kHeldReply);
            run(m_coordinator->beginRecording());
            m_pending = m_coordinator->endRecordingAndProcess();
            break;
        case From::transcribing:
            // Offline mode sends the recording to the local recogniser, which is held so that the
            // phase lasts until it is released.
            m_settings->setProcessingMode(ProcessingMode::offline);
            m_recognizers->holdTranscription(true);
            run(m_coordinator->beginRecording());
            m_pending = m_coordinator->endRecordingAndProcess();
            break;
        case From::refining:
            m_fake->setDelay("POST", "transcript/refine", kHeldReply);
            run(m_coordinator->beginRecording());
            m_pending = m_coordinator->endRecordingAndProcess();
            // The upload has to be answered before refining begins, so the event loop must run
            // until then; uploading and transcribing need no such wait.
            QTRY_COMPARE(m_coordinator->phase(), AppPhase::refining());
            break;
        case From::error:
        case From::errorPillGone:
            // Makes the next upload fail, and `dictate()` then takes a whole dictation to its
            // error.
            m_fake->setNextUpload({QStringLiteral("error"), {}, 0});
            dictate();
            QCOMPARE(m_coordinator->phase(), AppPhase::error(kRunFailed));
            // The timers are fake: moving them 6 s on hides the error pill at once and leaves the
            // phase as it is.
            if (from == From::errorPillGone)
                m_timers->advance(6s);
            break;
        }
        // Runs that the operation starts stay uploading.
        m_fake->setDelay("POST", "note/process-note", kHeldReply);
        // Cleared last, together with the counters below, so that getting here leaves no mark on
        // the row. From recording, for example, `starts` is already 1, and a toggle then shows as
        // "stop" alone.
        m_notifications->posted.clear();
        m_starts = m_capture->starts;
        m_stops = m_capture->stops;
        m_cancels = m_capture->cancels;
    }

    // Applies the operation; true when it was Escape pressed in this application and the key
    // was swallowed.
    bool apply(Operation operation) {
        // The coordinator's coroutines are started and stored, not awaited: many of them cannot
        // end while a reply or the capture is held.
        switch (operation) {
        case Operation::toggle:
            m_operation = m_coordinator->toggleRecording();
            break;
        case Operation::begin:
            m_operation = m_coordinator->beginRecording();
            break;
        case Operation::end:
            m_operation = m_coordinator->endRecordingAndProcess();
            break;
        case Operation::cancel:
            m_coordinator->cancelInFlight();
            break;
        case Operation::retry: {
            const StoredRecording copy = storedCopy();
            // Remembered so that `keptRecordings()` can leave this copy out.
            m_retried = copy.id;
            m_retry = m_coordinator->retryStored(copy);
            break;
        }
        case Operation::escapeElsewhere:
            m_keyMonitor->press(Qt::Key_Escape);
            // Delivers whatever the press put into the event queue, before the row is compared.
            QCoreApplication::processEvents();
            break;
        case Operation::escapeHere: {
            KeyProbe receiver;
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            // sendEvent passes through the application's event filters first. If one of them takes
            // the key, the receiver counts no press, and this returns true.
            QCoreApplication::sendEvent(&receiver, &escape);
            return receiver.presses == 0;
        }
        case Operation::escapeHotkey:
            // The result is ignored: where Escape is not grabbed, as in idle, the press has no
            // effect, and the row expects just that.
            m_grabber->press(kEscape);
            break;
        case Operation::pillStop:
            // The first call fetches the handler that the pill's button holds, the second runs it;
            // the same goes for the two cases below.
            m_coordinator->activityState().onStop()();
            break;
        case Operation::pillCancel:
            m_coordinator->activityState().onCancel()();
            break;
        case Operation::pillRetry:
            m_coordinator->activityState().onRetry()();
            break;
        }
        return false;
    }

    // Lets a held capture start or stop return, and waits until it has.
    void releaseCapture() {
        // Both flags are cleared before the release, so that a capture starting or stopping
        // afterwards is not held again.
        m_capture->holdStart = false;
        m_capture->holdStop = false;
        m_capture->release();
        QTRY_COMPARE(m_capture->held, 0);
    }

    // Lets everything still under way end: held captures and transcriptions go on, held
    // replies are aborted by the cancel that ends a busy run.
    void finishPendingWork() {
        // Captures and transcriptions are let go before the waits below, which would otherwise
        // never return. The caller must have ended a busy run first, or a wait lasts as long as
        // the held reply.
        releaseCapture();
        m_recognizers->holdTranscription(false);
        // The exchange empties the member before the wait, so the second call, from `cleanup()`,
        // does not wait for a task that is already used up.
        if (m_pending)
            run(std::move(*std::exchange(m_pending, std::nullopt)));
        // Comes after the pending work, on which the operation may have acted.
        if (m_operation)
            run(std::move(*std::exchange(m_operation, std::nullopt)));
        // Awaited by the helper for tasks with a value; the value itself is not needed.
        if (m_retry)
            await(std::move(*std::exchange(m_retry, std::nullopt)));
    }

    // Says which kinds of call happened since `reach()`, not how often or in what order: two
    // starts still give "start", and a cancel followed by a start would read "start+cancel".
    QString captureCalls() const {
        QStringList calls;
        if (m_capture->starts > m_starts)
            calls.append(QStringLiteral("start"));
        if (m_capture->stops > m_stops)
            calls.append(QStringLiteral("stop"));
        if (m_capture->cancels > m_cancels)
            calls.append(QStringLiteral("cancel"));
        return calls.join(QLatin1Char('+'));
    }

    // Leaves out the copy that the retry operation ran. After a failed dictation and a retry the
    // store holds two recordings and this gives 1. Without a retry `m_retried` is empty, equals no
    // id, and every recording counts.
    int keptRecordings() const {
        int kept = 0;
        for (const StoredRecording& recording : m_store->recordings())
            kept += recording.id != m_retried ? 1 : 0;
        return kept;
    }

private slots:
    void init() {
        setUpCoordinator();
        // The test object is shared by all rows, so the id of an earlier row's retry would
        // otherwise remain.
        m_retried.reset();
    }

    // Also ends the rows that finish busy or fail halfway. The cancel comes first to abort the
    // held replies, then the tasks are awaited, and only then does the coordinator they work on go
    // away.
    void cleanup() {
        if (m_coordinator) {
            m_coordinator->cancelInFlight();
            finishPendingWork();
        }
        tearDownCoordinator();
    }

    // One row for each pair of starting point and operation. The order of the columns is the order
    // in which `row` and the addRow calls below stream their values.
    void operationInPhase_data() {
        QTest::addColumn<From>("from");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<AppPhase>("phase");
        QTest::addColumn<DisplayPhase>("pill");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("capture");
        QTest::addColumn<bool>("microphoneOn");
        // The recordings of the dictation left in the store; the copy used by a retry is not among
        // them.
        QTest::addColumn<int>("kept");

        const AppPhase idle = AppPhase::idle();
        const AppPhase recording = AppPhase::recording();
        const AppPhase uploading = AppPhase::uploading();
        const AppPhase failed = AppPhase::error(kRunFailed);
        const DisplayPhase hidden = DisplayPhase::hidden();
        const DisplayPhase recordingPill = DisplayPhase::recording();
        const DisplayPhase uploadingPill = DisplayPhase::uploading();
        const DisplayPhase cancelled = DisplayPhase::cancelled();
        const DisplayPhase errorPill = DisplayPhase::error(kRunFailed);
        const QStringList none;
        const QStringList escCancelled{kEscCancelled};
        // Keeps each row on one line, so that the rows of a starting point can be compared column
        // by column.
        const auto row = [](const char* name, From from, Operation operation, AppPhase phase,
                            DisplayPhase pill, QStringList notices, const char* capture,
                            bool microphoneOn, int kept) {
            QTest::newRow(name) << from << operation << phase << pill << notices
                                << QString::fromLatin1(capture) << microphoneOn << kept;
        };

        using enum Operation;
        using F = From;
        // clang-format off
        row("idle: toggle",           F::idle, toggle,          recording, recordingPill, none, "start",  true,  0);
        row("idle: begin",            F::idle, begin,           recording, recordingPill, none, "start",  true,  0);
        row("idle: end",              F::idle, end,             idle,      hidden,        none, "",       false, 0);
        // A cancel acts even in idle: the capture is told to cancel and the pill says so, while
        // the three Escape rows below leave everything alone.
        row("idle: cancel",           F::idle, cancel,          idle,      cancelled,     none, "cancel", false, 0);
        // A stored recording goes straight to the upload, so the capture is not called. Nothing
        // counts as kept, since the only recording is the retried copy.
        row("idle: retry",            F::idle, retry,           uploading, uploadingPill, none, "",       false, 0);
        row("idle: Escape elsewhere", F::idle, escapeElsewhere, idle,      hidden,        none, "",       false, 0);
        row("idle: Escape here",      F::idle, escapeHere,      idle,      hidden,        none, "",       false, 0);
        row("idle: Escape hot key",   F::idle, escapeHotkey,    idle,      hidden,        none, "",       false, 0);
        row("idle: pill stop",        F::idle, pillStop,        idle,      hidden,        none, "",       false, 0);
        row("idle: pill cancel",      F::idle, pillCancel,      idle,      cancelled,     none, "cancel", false, 0);
        // There is no failed run to repeat, so the pill's Retry records anew.
        row("idle: pill retry",       F::idle, pillRetry,       recording, recordingPill, none, "start",  true,  0);

        // A second start or stop while capture starts waits for nothing and starts nothing; a
        // cancel wins over the start that returns afterwards.
        const F starting = F::captureStarting;
        // The capture column is empty although the microphone ends up on: the held start was
        // counted before the row's baseline was taken.
        row("capture starting: toggle",           starting, toggle,          recording, recordingPill, none,           "",       true,  0);
        row("capture starting: begin",            starting, begin,           recording, recordingPill, none,           "",       true,  0);
        row("capture starting: end",              starting, end,             recording, recordingPill, none,           "",       true,  0);
        // The start returns only after this cancel, and the microphone must still be off in the
        // end.
        row("capture starting: cancel",           starting, cancel,          idle,      cancelled,     none,           "cancel", false, 0);
        // A retry during a dictation is refused with a notice, where the other ignored operations
        // stay silent.
        row("capture starting: retry",            starting, retry,           recording, recordingPill, {kFinishFirst}, "",       true,  0);
        // The phase does not show a recording yet, so Escape finds nothing to cancel, unlike the
        // explicit cancel above.
        row("capture starting: Escape elsewhere", starting, escapeElsewhere, recording, recordingPill, none,           "",       true,  0);
        row("capture starting: Escape here",      starting, escapeHere,      recording, recordingPill, none,           "",       true,  0);
        row("capture starting: Escape hot key",   starting, escapeHotkey,    recording, recordingPill, none,           "",       true,  0);
        row("capture starting: pill stop",        starting, pillStop,        recording, recordingPill, none,           "",       true,  0);
        row("capture starting: pill cancel",      starting, pillCancel,      idle,      cancelled,     none,           "cancel", false, 0);
        row("capture starting: pill retry",       starting, pillRetry,       recording, recordingPill, none,           "",       true,  0);

        // The recording is stored before its upload is answered, so 1 is kept while the reply is
        // still held.
        row("recording: toggle",           F::recording, toggle,          uploading, uploadingPill, none,           "stop",   false, 1);
        row("recording: begin",            F::recording, begin,           recording, recordingPill, none,           "",       true,  0);
        row("recording: end",              F::recording, end,             uploading, uploadingPill, none,           "stop",   false, 1);
        // Nothing was stored yet, so a cancel during recording discards the sound for good.
        row("recording: cancel",           F::recording, cancel,          idle,      cancelled,     none,           "cancel", false, 0);
        row("recording: retry",            F::recording, retry,           recording, recordingPill, {kFinishFirst}, "",       true,  0);
        row("recording: Escape elsewhere", F::recording, escapeElsewhere, idle,      cancelled,     escCancelled,   "cancel", false, 0);
        row("recording: Escape here",      F::recording, escapeHere,      idle,      cancelled,     escCancelled,   "cancel", false, 0);
        // The same cancel as the two rows above, without their notice.
        row("recording: Escape hot key",   F::recording, escapeHotkey,    idle,      cancelled,     none,           "cancel", false, 0);
        row("recording: pill stop",        F::recording, pillStop,        uploading, uploadingPill, none,           "stop",   false, 1);
        row("recording: pill cancel",      F::recording, pillCancel,      idle,      cancelled,     none,           "cancel", false, 0);
        row("recording: pill retry",       F::recording, pillRetry,       recording, recordingPill, none,           "",       true,  0);

        // While capture stops, only a cancel counts: it wins, and nothing is kept.
        const F stopping = F::captureStopping;
        // The stop was counted before the baseline, hence the empty capture column. A toggle is
        // ignored here, though the same key abandons the run once uploading has begun.
        row("capture stopping: toggle",           stopping, toggle,          uploading, uploadingPill, none,           "",       false, 1);
        row("capture stopping: begin",            stopping, begin,           uploading, uploadingPill, none,           "",       false, 1);
        row("capture stopping: end",              stopping, end,             uploading, uploadingPill, none,           "",       false, 1);
        row("capture stopping: cancel",           stopping, cancel,          idle,      cancelled,     none,           "cancel", false, 0);
        row("capture stopping: retry",            stopping, retry,           uploading, uploadingPill, {kFinishFirst}, "",       false, 1);
        // Escape works here, unlike while capture starts, because the phase still shows the
        // recording.
        row("capture stopping: Escape elsewhere", stopping, escapeElsewhere, idle,      cancelled,     escCancelled,   "cancel", false, 0);
        row("capture stopping: Escape here",      stopping, escapeHere,      idle,      cancelled,     escCancelled,   "cancel", false, 0);
        row("capture stopping: Escape hot key",   stopping, escapeHotkey,    idle,      cancelled,     none,           "cancel", false, 0);
        row("capture stopping: pill stop",        stopping, pillStop,        uploading, uploadingPill, none,           "",       false, 1);
        row("capture stopping: pill cancel",      stopping, pillCancel,      idle,      cancelled,     none,           "cancel", false, 0);
        row("capture stopping: pill retry",       stopping, pillRetry,       uploading, uploadingPill, none,           "",       false, 1);
        // clang-format on

        // The three processing phases answer alike: a toggle or any cancel abandons the run
        // (the recording stays stored), everything else leaves it running.
        const std::tuple<F, AppPhase, DisplayPhase, const char*> processing[] = {
            {F::uploading, uploading, uploadingPill, "uploading"},
            {F::transcribing, AppPhase::transcribing(), DisplayPhase::transcribing(),
             "transcribing"},
            {F::refining, AppPhase::refining(), DisplayPhase::refining(), "refining"},
        };
        // Gives 11 rows for each phase, one for every operation: four ignored ones, the refused
        // retry and six that cancel.
        for (const auto& [from, phase, pill, name] : processing) {
            const std::pair<Operation, const char*> running[] = {
                {begin, "begin"},
                {end, "end"},
                {pillStop, "pill stop"},
                {pillRetry, "pill retry"},
            };
            // Phase and pill stay as they were; the microphone has been off since the stop, and
            // the stored recording remains.
            for (const auto& [operation, what] : running) {
                QTest::addRow("%s: %s", name, what)
                    << from << operation << phase << pill << none << QString() << false << 1;
            }
            // The retried copy lies in the store too, but is not counted, so 1 is kept.
            QTest::addRow("%s: retry", name)
                << from << retry << phase << pill << QStringList{kFinishFirst} << QString() << false
                << 1;
            // The lists differ in their notices. A toggle tells the user to press again, as it
            // only cancels and starts no recording; the Escape monitors report the cancel, and the
            // remaining routes are silent.
            const std::tuple<Operation, const char*, QStringList> cancelling[] = {
                {toggle, "toggle", {kPressAgain}},
                {cancel, "cancel", none},
                {escapeElsewhere, "Escape elsewhere", escCancelled},
                {escapeHere, "Escape here", escCancelled},
                {escapeHotkey, "Escape hot key", none},
                {pillCancel, "pill cancel", none},
            };
            for (const auto& [operation, what, notices] : cancelling) {
                // The capture is told to cancel although it has already stopped: every cancel
                // passes through it, whatever the phase.
                QTest::addRow("%s: %s", name, what)
                    << from << operation << idle << cancelled << notices << QStringLiteral("cancel")
                    << false << 1;
            }
        }

        // An error starts again like idle; Escape cancels it only while its pill shows; the
        // pill's Retry runs the failed recording again.
        // clang-format off
        row("error: toggle",           F::error, toggle,          recording, recordingPill, none,         "start",  true,  1);
        // The 1 in the last column is the failed recording, which stays stored beside the new one.
        row("error: begin",            F::error, begin,           recording, recordingPill, none,         "start",  true,  1);
        // A stop has no recording to end, so even the error pill stays in place.
        row("error: end",              F::error, end,             failed,    errorPill,     none,         "",       false, 1);
        row("error: cancel",           F::error, cancel,          idle,      cancelled,     none,         "cancel", false, 1);
        row("error: retry",            F::error, retry,           uploading, uploadingPill, none,         "",       false, 1);
        row("error: Escape elsewhere", F::error, escapeElsewhere, idle,      cancelled,     escCancelled, "cancel", false, 1);
        row("error: Escape here",      F::error, escapeHere,      idle,      cancelled,     escCancelled, "cancel", false, 1);
        row("error: Escape hot key",   F::error, escapeHotkey,    idle,      cancelled,     none,         "cancel", false, 1);
        row("error: pill stop",        F::error, pillStop,        failed,    errorPill,     none,         "",       false, 1);
        row("error: pill cancel",      F::error, pillCancel,      idle,      cancelled,     none,         "cancel", false, 1);
        // Runs the failed recording itself again, so 1 is still kept and no copy is involved;
        // compare the idle row, where Retry starts a recording.
        row("error: pill retry",       F::error, pillRetry,       uploading, uploadingPill, none,         "",       false, 1);

        const F gone = F::errorPillGone;
        row("error, pill gone: toggle",           gone, toggle,          recording, recordingPill, none, "start",  true,  1);
        row("error, pill gone: begin",            gone, begin,           recording, recordingPill, none, "start",  true,  1);
        // The hidden pill is not brought back by an operation that does nothing.
        row("error, pill gone: end",              gone, end,             failed,    hidden,        none, "",       false, 1);
        row("error, pill gone: cancel",           gone, cancel,          idle,      cancelled,     none, "cancel", false, 1);
        row("error, pill gone: retry",            gone, retry,           uploading, uploadingPill, none, "",       false, 1);
        // Without the pill, Escape is ignored as in idle, and the phase remains an error.
        row("error, pill gone: Escape elsewhere", gone, escapeElsewhere, failed,    hidden,        none, "",       false, 1);
        row("error, pill gone: Escape here",      gone, escapeHere,      failed,    hidden,        none, "",       false, 1);
        row("error, pill gone: Escape hot key",   gone, escapeHotkey,    failed,    hidden,        none, "",       false, 1);
        row("error, pill gone: pill stop",        gone, pillStop,        failed,    hidden,        none, "",       false, 1);
        row("error, pill gone: pill cancel",      gone, pillCancel,      idle,      cancelled,     none, "cancel", false, 1);
        // The failed recording can still be run again after its pill has gone, because the
        // coordinator's handler does not depend on the pill being visible.
        row("error, pill gone: pill retry",       gone, pillRetry,       uploading, uploadingPill, none, "",       false, 1);
        // clang-format on
    }

    void operationInPhase() {
        QFETCH(From, from);
        QFETCH(Operation, operation);
        QFETCH(AppPhase, phase);
        QFETCH(DisplayPhase, pill);
        QFETCH(QStringList, notices);
        QFETCH(QString, capture);
        QFETCH(bool, microphoneOn);
        QFETCH(int, kept);
        reach(from);
        // Without this the row would go on from a starting point that was never reached and report
        // misleading differences.
        if (QTest::currentTestFailed())
            return;

        const bool swallowed = apply(operation);
        // A held start or stop has to return before the comparison: the rows describe the state
        // once the capture has answered, which is where a late answer could undo a cancel.
        if (from == From::captureStarting || from == From::captureStopping)
            releaseCapture();

        QCOMPARE(m_coordinator->phase(), phase);
        QCOMPARE(pillPhase(), pill);
        QCOMPARE(notificationBodies(), notices);
        QCOMPARE(captureCalls(), capture);
        QCOMPARE(m_capture->recording, microphoneOn);
        QCOMPARE(keptRecordings(), kept);
        // This application's Escape is swallowed exactly when it cancelled something.
        QCOMPARE(swallowed, operation == Operation::escapeHere && notices.contains(kEscCancelled));
        // A run that is still busy waits for a held reply, so it cannot be finished here;
        // `cleanup()` cancels it.
        if (isBusy(phase))
            return;

        // What was abandoned ends without a trace.
        finishPendingWork();
        // The same values as before: a late result of the abandoned work must not change the
        // phase, the pill or the store, nor post anything.
        QCOMPARE(m_coordinator->phase(), phase);
        QCOMPARE(pillPhase(), pill);
        QCOMPARE(notificationBodies(), notices);
        QCOMPARE(m_capture->recording, microphoneOn);
        QCOMPARE(keptRecordings(), kept);
        // Files that the capture gave out are temporary, and none may be left once the work has
        // ended, whether it was cancelled or completed.
        for (const QString& path : std::as_const(m_capture->handedOut))
            QVERIFY2(!QFile::exists(path), qPrintable(path));
    }
};

// Key events are sent to a receiver, so this test takes the application object with GUI support.
QTEST_MAIN(TestCoordinatorPhases)
#include "tst_CoordinatorPhases.moc"

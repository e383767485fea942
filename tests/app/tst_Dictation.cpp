/*
 * Drives the coordinator through toggles, stops, cancels, retries, imports and a quit, then
 * compares what each run leaves behind: phase, pill, notices, clipboard, pasted text, stored
 * recording and the requests the fake service received. A test first sets the settings and the
 * next answers or failures of its fakes, since the run meets them on its way. It then runs the
 * coroutine to its end with dictate, run or await, or keeps the task pending in order to act in
 * the middle of it. Pill timeouts are stepped by hand through m_timers, while work that finishes
 * through the event loop is waited for with the QTRY macros.
 */
#include "audio/AudioLevels.h"
#include "audio/TemporaryAudio.h"
#include "support/DictationFixture.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cmath>
#include <sys/stat.h>

using namespace std::chrono_literals;

// QTest::addColumn and QFETCH hold column values by meta type, so a type of ours used as a column
// has to be known to Qt's meta type system. The macro specialises a Qt template, which is why
// these lines stand at global scope and not inside the anonymous namespace below.
Q_DECLARE_METATYPE(AppPhase)
Q_DECLARE_METATYPE(RecordingError)
Q_DECLARE_METATYPE(OutputMode)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Escape with no modifier; the tests ask the grabber about exactly this combination to see whether
// the key is taken from other applications.
const QKeyCombination kEscape(Qt::Key_Escape);

} // namespace

// Whole dictations through the coordinator: a capture that needs no microphone, the fake cloud
// service on loopback, the real stores in a temporary folder and a key synthesizer standing in
// for the application in front.
class TestDictation : public DictationFixture {
    Q_OBJECT

    QString partValue(const RecordedRequest& request, const QString& name) const {
        // The first part with the name wins. A part that is absent and a part with no data both
        // come back as an empty string, so a caller that checks isEmpty cannot tell the two apart.
        for (const RecordedPart& part : request.parts)
            if (part.name == name)
                return QString::fromUtf8(part.data);
        return {};
    }

private slots:
    // Qt Test calls init and cleanup around each data row, not just around each function, so a row
    // does not inherit the settings, posted notices or store contents of the row before it.
    void init() { setUpCoordinator(); }
    void cleanup() { tearDownCoordinator(); }

    // The rows fix how a tag is cut from a language code: the first non-empty piece between
    // dashes, at most two letters, in upper case. So "zh-Hant" gives "ZH", "yue" is cut to "YU",
    // and "-fr" skips the empty piece before the dash and gives "FR". A code with no piece at all
    // falls back to "EN".
    void shortLangTag_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("tag");
        QTest::newRow("en-US") << "en-US"
                               << "EN";
        QTest::newRow("hi") << "hi"
                            << "HI";
        QTest::newRow("empty") << ""
                               << "EN";
        QTest::newRow("zh-Hant") << "zh-Hant"
                                 << "ZH";
        QTest::newRow("pt-BR") << "pt-BR"
                               << "PT";
        QTest::newRow("yue") << "yue"
                             << "YU";
        QTest::newRow("leading dash") << "-fr"
                                      << "FR";
    }
    // The function under test is static and needs no running dictation, so this compares plain
    // input and output.
    void shortLangTag() {
        QFETCH(QString, code);
        QFETCH(QString, tag);
        QCOMPARE(AppCoordinator::shortLangTag(code), tag);
    }

    // A start disarms the paste listener, clears the levels and shows the recording pill with
    // its language and mode; Escape is taken while the setting is on.
    void startShowsRecordingPill_data() {
        // The setting is tried both ways because the final grab check compares against it: a
        // coordinator that grabbed Escape regardless would pass the first row and fail the second.
        QTest::addColumn<bool>("escToCancel");
        QTest::newRow("Escape to cancel on") << true;
        QTest::newRow("Escape to cancel off") << false;
    }
    void startShowsRecordingPill() {
        QFETCH(bool, escToCancel);
        m_settings->setEscToCancelEnabled(escToCancel);
        m_settings->setPreferredLanguage(QStringLiteral("pt-BR"));
        // The listener is armed and a level is pushed before the start, so the later checks for a
        // disarmed listener and silent levels prove that the start reset them. Without these two
        // lines both checks could pass on untouched initial values.
        m_pasteListener->arm(QUuid::createUuid(), {}, m_clipboardChanges->changeCount());
        AudioLevels::shared().push(0.8f);
        // Taken before the toggle, so a start time left over from earlier would be older than this
        // and fail the check below.
        const QDateTime before = QDateTime::currentDateTime();

        // From idle, a toggle begins a recording; the same call made during an upload cancels the
        // run, as toggleWhileProcessingCancels shows.
        run(m_coordinator->toggleRecording());

        QCOMPARE(m_coordinator->phase(), AppPhase::recording());
        QVERIFY(m_capture->recording);
        QVERIFY(!m_pasteListener->armedRecordingID());
        QCOMPARE(AudioLevels::shared().samples(), AudioLevels::silence());
        const RecordingActivityState& state = m_coordinator->activityState();
        QCOMPARE(pillPhase(), DisplayPhase::recording());
        QVERIFY(m_presenter->visible);
        // The optional is tested before it is dereferenced, so a missing start time fails the
        // check instead of reading an empty optional.
        QVERIFY(state.recordingStartedAt() && *state.recordingStartedAt() >= before);
        // The pill shows the short tag, not the stored code: "pt-BR" from the settings becomes
        // "PT".
        QCOMPARE(state.languageTag(), std::optional<QString>(QStringLiteral("PT")));
        QVERIFY(!state.isOffline());
        QCOMPARE(m_grabber->isGrabbed(kEscape), escToCancel);
        QVERIFY(m_notifications->posted.isEmpty());
    }

    // The whole online dictation: upload, refine, store, destination, paste, done pill.
    void onlineDictationPastes() {
        // The transcript comes with spaces and a line break around it, as a service may send it.
        // What gets stored and pasted is the refined text set on the next line.
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("  buy milk \n")}, 0});
        m_fake->setRefineResult(QStringLiteral("Buy milk."));
        // The slot reads the phase at the moment of each signal. It is connected before the
        // dictation starts, so the list opens with recording and does not hold the idle phase the
        // coordinator started from.
        QList<AppPhase> phases;
        connect(m_coordinator.get(), &AppCoordinator::phaseChanged, this,
                [&] { phases.append(m_coordinator->phase()); });

        dictate();

        // The whole list is compared, so a skipped phase, a changed order or a second signal for
        // the same phase would fail here.
        QCOMPARE(phases, (QList<AppPhase>{AppPhase::recording(), AppPhase::uploading(),
                                          AppPhase::refining(), AppPhase::idle()}));
        // The fake keeps the requests it received, which lets the test check after the run how
        // often the audio was sent and with which form fields.
        const QList<RecordedRequest> uploads = m_fake->requests("POST", "note/process-note");
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(partValue(uploads[0], "via"), QStringLiteral("recording"));
        QCOMPARE(partValue(uploads[0], "preConverted"), QStringLiteral("true"));
        const StoredRecording stored = onlyRecording();
        QCOMPARE(stored.status, RecordingStatus::succeeded(QStringLiteral("Buy milk.")));
        QCOMPARE(stored.language, std::optional<QString>(QStringLiteral("en-US")));
        QCOMPARE(stored.wasOnline, std::optional<bool>(true));
        QCOMPARE(stored.deliveredTo, std::optional<DeliveryDestination>(kEditor));
        // The list must hold exactly one entry, so pasting the text twice, or pasting the raw
        // transcript before the refined one, would fail.
        QCOMPARE(m_keys->pasted, QStringList{QStringLiteral("Buy milk.")});
        QCOMPARE(m_coordinator->lastTranscript(), std::optional<QString>("Buy milk."));
        QCOMPARE(pillPhase(), DisplayPhase::done(QStringLiteral("Hey, transcribed")));
        QCOMPARE(m_sounds, 1);
        QVERIFY(m_notifications->posted.isEmpty());
        // With the run over, Escape must go back to the other applications, and after a paste at
        // the cursor there is no later paste to listen for.
        QVERIFY(!m_grabber->isGrabbed(kEscape));
        QVERIFY(!m_pasteListener->armedRecordingID());
        // The temporary file from the capture must be gone once the store has the audio. The test
        // for an empty list comes first because indexing an empty QList is not allowed.
        QVERIFY(!m_capture->handedOut.isEmpty() && !QFile::exists(m_capture->handedOut[0]));
        // The done pill lasts 1400 ms: it still stands after 1399 ms and is hidden 1 ms later.
        // Stepping the timers by hand hits that edge exactly and without waiting.
        m_timers->advance(1399ms);
        QCOMPARE(pillPhase().kind(), DisplayPhase::Kind::done);
        m_timers->advance(1ms);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
    }

    // What delivery tells the user, by mode and settings; clipboard-only arms the paste
    // listener for a fresh dictation when the keys can be watched.
    void deliveryOutcome_data() {
        // The rows pair both output modes with the notification and sound settings. The notices
        // column is the full list expected, so an empty list means that nothing may be posted.
        QTest::addColumn<OutputMode>("outputMode");
        QTest::addColumn<bool>("notify");
        QTest::addColumn<bool>("sound");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("done");
        QTest::addColumn<QStringList>("notices");
        // The paste notice quotes at most 40 characters. Exactly 40 are quoted whole, while with
        // 41 the last one gives way to an ellipsis (U+2026), so the two paste rows sit on either
        // side of the limit.
        const QString forty(40, QLatin1Char('a'));
        QTest::newRow("paste, notify, 40 chars")
            << OutputMode::pasteAtCursor << true << false << forty << "Hey, transcribed"
            << QStringList{"Pasted: " + forty};
        QTest::newRow("paste, notify, 41 chars")
            << OutputMode::pasteAtCursor << true << true << forty + "b"
            << "Hey, transcribed" << QStringList{"Pasted: " + forty + QChar(0x2026)};
        QTest::newRow("clipboard, notify")
            << OutputMode::clipboardOnly << true << true << "Hello."
            << "Copied to clipboard" << QStringList{"Copied to clipboard."};
        QTest::newRow("clipboard, quiet") << OutputMode::clipboardOnly << false << false << "Hello."
                                          << "Copied to clipboard" << QStringList{};
    }
    void deliveryOutcome() {
        QFETCH(OutputMode, outputMode);
        QFETCH(bool, notify);
        QFETCH(bool, sound);
        QFETCH(QString, text);
        QFETCH(QString, done);
        QFETCH(QStringList, notices);
        m_settings->setOutputMode(outputMode);
        m_settings->setShowNotificationOnComplete(notify);
        m_settings->setPlaySoundOnComplete(sound);
        // Refining is off so that the delivered text is the uploaded one, character for character;
        // the request count further down confirms that no refine was asked for.
        m_settings->setRefineWithLLM(false);
        m_fake->setNextUpload({QStringLiteral("completed"), {text}, 0});

        dictate();

        QCOMPARE(pillPhase(), DisplayPhase::done(done));
        QCOMPARE(notificationBodies(), notices);
        // The sound follows its own setting and not the notification: the first row posts a notice
        // and stays silent.
        QCOMPARE(m_sounds, sound ? 1 : 0);
        // Checked in both modes, so after a paste at the cursor the clipboard is expected to hold
        // the transcript too.
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QCOMPARE(m_fake->requestCount("POST", "transcript/refine"), 0);
        const bool clipboardOnly = outputMode == OutputMode::clipboardOnly;
        // In clipboard-only mode the listener must be armed with the id of the recording just
        // stored, so that a later paste can be tied to it. After a paste at the cursor it must not
        // be armed at all.
        QCOMPARE(m_pasteListener->armedRecordingID(),
                 clipboardOnly ? std::optional<QUuid>(onlyRecording().id) : std::nullopt);
    }

    // A paste that cannot be sent: the text is copied and the alert, not a notification, says
    // why, once a run of the app; the run waits for its answer.
    void aPasteThatCannotBeSentIsExplainedOnce() {
        m_settings->setShowNotificationOnComplete(true);
        m_settings->setRefineWithLLM(false);
        // The key synthesizer reports itself unavailable before the first dictation, which turns
        // the default paste into a copy.
        m_keys->available = false;
        QList<AppPhase> phasesWhileShown;
        // The callback runs while the alert is up, the one moment at which the test can see
        // whether the run is still going. Reading the phase after dictate would give the final
        // phase instead.
        m_pasteFallbackAlert->whileShown = [&] { phasesWhileShown.append(m_coordinator->phase()); };
        // Two dictations in the same coordinator: both must fall back to the clipboard, but only
        // the first may show the alert.
        for (const QString& text : {QStringLiteral("First."), QStringLiteral("Second.")}) {
            m_fake->setNextUpload({QStringLiteral("completed"), {text}, 0});
            dictate();
            QCOMPARE(pillPhase(), DisplayPhase::done(QStringLiteral("Copied to clipboard")));
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
        }
        // One entry after two dictations is what proves that the alert is shown once.
        QCOMPARE(m_pasteFallbackAlert->shown,
                 QStringList{QStringLiteral(
                     "Paste at the cursor is not available in this session. The transcript was "
                     "copied to your clipboard instead — paste it with Ctrl+V.")});
        QCOMPARE(phasesWhileShown.size(), 1);
        // A phase other than idle while the alert is shown means that the run had not finished and
        // was waiting for the answer. The size is checked first because first() needs a non-empty
        // list.
        QVERIFY(phasesWhileShown.first() != AppPhase::idle());
        // Notifications are switched on above, so an empty list shows that the alert takes the
        // place of the notice and does not come in addition to it.
        QCOMPARE(notificationBodies(), QStringList());
        QVERIFY(m_keys->pasted.isEmpty());
    }

    // A recording under half a second: nothing stored, nothing posted, cancelled for 0.9 s.
    void tooShortRecordingIsDropped() {
        // The start works and the stop reports the failure. Unlike the failures in captureFailure,
        // this one is treated as a cancel: the phase goes to idle, not to error.
        m_capture->stopFailure = RecordingFailure{RecordingError::recordingTooShort, {}};
        dictate();
        QCOMPARE(m_coordinator->phase(), AppPhase::idle());
        QVERIFY(m_store->recordings().isEmpty());
        QVERIFY(m_notifications->posted.isEmpty());
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        QVERIFY(!m_grabber->isGrabbed(kEscape));
        // 899 ms plus 1 ms makes the 900 ms for which the cancelled pill stays up.
        m_timers->advance(899ms);
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        m_timers->advance(1ms);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
    }

    // Capture that fails to start or stop: the error phase, a notification with sound and the
    // error pill for 6 s; the next toggle tries again.
    void captureFailure_data() {
        // The failure is injected on one side only, at the start or at the stop, and both must end
        // in the same visible state.
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<RecordingError>("error");
        QTest::newRow("start: permission") << true << RecordingError::microphonePermissionDenied;
        QTest::newRow("start: no device") << true << RecordingError::noInputDevice;
        QTest::newRow("stop: file") << false << RecordingError::fileCreationFailed;
    }
    void captureFailure() {
        QFETCH(bool, atStart);
        QFETCH(RecordingError, error);
        // The expected text is taken from the failure itself, so these checks prove that phase,
        // notice and pill carry the same message, not what its wording is.
        const RecordingFailure failure{error, {}};
        (atStart ? m_capture->startFailure : m_capture->stopFailure) = failure;

        // The two halves are called directly, not through dictate, because a start that failed
        // leaves no recording to stop.
        run(m_coordinator->beginRecording());
        if (!atStart)
            run(m_coordinator->endRecordingAndProcess());

        QCOMPARE(m_coordinator->phase(), AppPhase::error(failure.message()));
        QCOMPARE(notificationBodies(), QStringList{failure.message()});
        QVERIFY(m_notifications->posted.constFirst().withSound);
        QCOMPARE(pillPhase(), DisplayPhase::error(failure.message()));
        // Escape stays taken while the error pill is up, so the key can dismiss it, and is
        // released when the pill hides. No audio was stored, hence nothing can be retried.
        QVERIFY(m_grabber->isGrabbed(kEscape));
        QVERIFY(!m_coordinator->retryableStored());
        QVERIFY(m_store->recordings().isEmpty());
        m_timers->advance(6s);
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QVERIFY(!m_grabber->isGrabbed(kEscape));
        // The pill's timeout hides only the pill: the phase keeps the error until something new
        // begins.
        QCOMPARE(m_coordinator->phase(), AppPhase::error(failure.message()));

        // Needed for the rows that fail at the start, where the next toggle would otherwise fail
        // the same way. In the stop row it is already empty, and the stop failure still set does
        // not matter because this last recording is not stopped here.
        m_capture->startFailure.reset();
        run(m_coordinator->toggleRecording());
        QCOMPARE(m_coordinator->phase(), AppPhase::recording());
    }

    // A microphone lost midway keeps what was recorded: a failed recording that Retry runs.
    void lostMicrophoneKeepsTheAudio() {
        m_capture->stopFailure = RecordingFailure{RecordingError::inputDeviceLost, {}};
        // This is the difference from the stop failure in captureFailure: the capture still hands
        // over its file, so there is audio to store and the run ends with a failed recording
        // instead of none.
        m_capture->stopKeepsFile = true;
        dictate();
        const QString message = m_capture->stopFailure->message();
        QCOMPARE(m_coordinator->phase(), AppPhase::error(message));
        QCOMPARE(onlyRecording().status, RecordingStatus::failed(message));
        // The recording offered for Retry must be the one in the store; the same id proves that no
        // second copy was made.
        QCOMPARE(m_coordinator->retryableStored()->id, onlyRecording().id);
    }

    // A cancel while the microphone starts or stops wins: no microphone stays on, no
    // recording is stored, the phase stays idle.
    void cancelDuringCaptureStartOrStop_data() {
        QTest::addColumn<bool>("duringStart");
        QTest::newRow("start") << true;
        QTest::newRow("stop") << false;
    }
    void cancelDuringCaptureStartOrStop() {
        QFETCH(bool, duringStart);
        // The stop can only be interrupted if a recording is running, so that row starts one
        // first, before any hold is set.
        if (!duringStart)
            run(m_coordinator->beginRecording());
        m_capture->holdStart = duringStart;
        m_capture->holdStop = !duringStart;
        // The task is kept and not awaited: the capture is holding it, so waiting here would not
        // end before the release below.
        QCoro::Task<> pending =
            duringStart ? m_coordinator->beginRecording() : m_coordinator->endRecordingAndProcess();
        // The cancel must come before the release. In the other order the start or stop could
        // finish first, and the test would no longer show that a cancel wins over a step already
        // under way.
        m_coordinator->cancelInFlight();
        m_capture->release();
        // The task can only be moved. Running it to its end makes sure the released coroutine has
        // done all it will do before the checks look for traces of it.
        run(std::move(pending));

        QVERIFY(!m_capture->recording);
        QCOMPARE(m_coordinator->phase(), AppPhase::idle());
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        QVERIFY(m_store->recordings().isEmpty());
        // Files handed out before the cancel must be deleted as well, since no recording took them
        // over. as_const keeps the range loop from detaching the list.
        for (const QString& path : std::as_const(m_capture->handedOut))
            QVERIFY(!QFile::exists(path));
        QVERIFY(m_notifications->posted.isEmpty());
    }

    // A toggle while the run uploads cancels it: nothing delivered, the recording keeps its
    // status, and the user is told how to start again.
    void toggleWhileProcessingCancels() {
        // The slow answer holds the run in the uploading phase long enough for the toggle to meet
        // it there.
        m_fake->setDelay("POST", "note/process-note", 300ms);
        run(m_coordinator->beginRecording());
        QCoro::Task<> stopping = m_coordinator->endRecordingAndProcess();
        // The stop is left pending while the event loop turns until the upload begins. A toggle
        // sent earlier would test a cancel during the stop instead.
        QTRY_COMPARE(m_coordinator->phase(), AppPhase::uploading());
        QCOMPARE(pillPhase(), DisplayPhase::uploading());

        run(m_coordinator->toggleRecording());
        // The interrupted run must be finished before the checks, otherwise a late delivery or
        // status change could slip in after them.
        run(std::move(stopping));

        QCOMPARE(m_coordinator->phase(), AppPhase::idle());
        QCOMPARE(notificationBodies(),
                 QStringList{"Cancelled. Press the shortcut again to record."});
        // Neither failed nor succeeded: a cancelled upload leaves the stored audio as it was
        // before the run, ready to be processed later.
        QCOMPARE(onlyRecording().status, RecordingStatus::awaiting());
        QVERIFY(m_keys->pasted.isEmpty());
        QCOMPARE(pillPhase(), DisplayPhase::cancelled());
        QVERIFY(!m_capture->recording);
    }

    // Failed runs: the recording is marked failed, the error shows with the exact message and
    // the pill's Retry runs the recording again onto the clipboard.
    void failedRunIsRetried_data() {
        QTest::addColumn<bool>("signedOutMidway");
        QTest::addColumn<QString>("message");
        QTest::newRow("signed out") << true
                                    << "Sign in to Murvane to use Online transcription. Open "
                                       "Settings \u2192 Account.";
        QTest::newRow("note failed on the server")
            << false << "Transcription failed on the server.";
    }
    void failedRunIsRetried() {
        QFETCH(bool, signedOutMidway);
        QFETCH(QString, message);
        // The user signs out between start and stop, so the audio exists but the upload is refused
        // before a request is made. The other row reaches the service and gets a note with an
        // error.
        if (signedOutMidway) {
            m_fake->setDelay("POST", "note/process-note", 0ms);
            run(m_coordinator->beginRecording());
            m_user.reset();
            run(m_coordinator->endRecordingAndProcess());
            QCOMPARE(m_fake->requestCount("POST", "note/process-note"), 0);
            // Signed in again before the retry, because a retry is refused while nobody is signed
            // in.
            m_user = kUser;
        } else {
            m_fake->setNextUpload({QStringLiteral("error"), {}, 0});
            dictate();
        }
        const StoredRecording failed = onlyRecording();
        QVERIFY(failed.status.kind() == RecordingStatus::Case::failed);
        // Only the key sentence is searched for in the stored payload; the checks after it then
        // compare phase, pill and notice with that whole payload, so all of them must show the
        // same text.
        QVERIFY2(failed.status.payload().contains(message), qPrintable(failed.status.payload()));
        QCOMPARE(m_coordinator->phase(), AppPhase::error(failed.status.payload()));
        QCOMPARE(pillPhase(), DisplayPhase::error(failed.status.payload()));
        QCOMPARE(notificationBodies(), QStringList{failed.status.payload()});
        QCOMPARE(m_coordinator->retryableStored()->id, failed.id);

        // Cleared so that the comparison after the retry sees only the notices the retry itself
        // posts.
        m_notifications->posted.clear();
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("Again.")}, 0});
        m_settings->setRefineWithLLM(false);
        // onRetry returns the callback stored in the pill's state, and the second pair of
        // parentheses calls it, as a press on Retry would.
        m_coordinator->activityState().onRetry()();
        // The callback gives no task to await here. Waiting for idle cannot end too early, because
        // the phase is still the error when the callback is called.
        QTRY_COMPARE(m_coordinator->phase(), AppPhase::idle());

        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("Again.")));
        QCOMPARE(notificationBodies(), QStringList{"Transcript copied to clipboard."});
        QVERIFY(m_keys->pasted.isEmpty());
        // A retry has no editor in front to deliver to: the text goes to the clipboard, so no
        // destination is recorded, unlike in onlineDictationPastes.
        QVERIFY(!onlyRecording().deliveredTo);
        QVERIFY(!m_coordinator->retryableStored());
    }

    // Retry is refused while busy and while signed out; it returns the final transcript.
    void retryStoredRefusalsAndResult() {
        const StoredRecording recording = storedCopy();
        // A running recording makes the coordinator busy, which is the first reason to refuse. The
        // refusal is an empty result together with a notice.
        run(m_coordinator->beginRecording());
        QCOMPARE(await(m_coordinator->retryStored(recording)), std::nullopt);
        // Ends the recording so that the second refusal can only come from the missing user.
        m_coordinator->cancelInFlight();
        m_user.reset();
        QCOMPARE(await(m_coordinator->retryStored(recording)), std::nullopt);
        m_user = kUser;
        // The list is compared in full and in order: one notice for each refusal, and none from
        // the cancel between them.
        QCOMPARE(notificationBodies(), (QStringList{"Finish the current recording first.",
                                                    "Sign in to Murvane before retrying."}));
        m_fake->setRefineResult(QStringLiteral("Refined."));
        // The same recording passes once neither reason holds, so the two refusals did not use it
        // up or change it beyond retrying.
        QCOMPARE(await(m_coordinator->retryStored(recording)),
                 std::optional<QString>(QStringLiteral("Refined.")));
    }

    // A note the service finishes in the background: marked processing, told once, polled,
    // then fetched.
    void backgroundNoteIsPolled() {
        m_settings->setRefineWithLLM(false);
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("Later.")}, 2});
        // Processing is a passing status, gone by the time dictate returns, so each change of the
        // store is noted as it happens. The guard skips changes that leave the store empty.
        QList<RecordingStatus> statuses;
        connect(m_store.get(), &RecordingsStore::recordingsChanged, this, [&] {
            if (!m_store->recordings().isEmpty())
                statuses.append(m_store->recordings().constFirst().status);
        });
        dictate();

        QVERIFY(statuses.contains(RecordingStatus::processing(QStringLiteral("note-1"))));
        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("Later.")));
        // Counted rather than compared as a whole list, because the point is that several polls do
        // not repeat this notice.
        QCOMPARE(notificationBodies().count(
                     "Still processing on the server \u2014 this can take a bit for longer "
                     "recordings."),
                 1);
        QVERIFY(m_fake->requestCount("GET", "note/background-process") >= 2);
        QCOMPARE(m_keys->pasted, QStringList{"Later."});
    }

    // A refine that fails keeps the raw, trimmed transcript.
    void refineFailureKeepsRawText() {
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral(" raw text ")}, 0});
        // The refine request gets a 500 reply while the upload itself succeeds, so only the
        // cleanup step fails. The run must still deliver: " raw text " is trimmed and pasted as
        // "raw text", and the stored status is a success.
        m_fake->queueReply("POST", "transcript/refine", FakeReply::raw("down", 500));
        dictate();
        QCOMPARE(notificationBodies(), QStringList{"Cleanup skipped \u2014 using raw transcript."});
        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("raw text")));
        QCOMPARE(m_keys->pasted, QStringList{"raw text"});
    }

    // No speech: a fresh dictation is deleted quietly; a retried one keeps its audio and is
    // marked failed.
    void noSpeech() {
        // The transcript is not empty but only white space, so it counts as no speech only after
        // trimming.
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral(" \n ")}, 0});
        dictate();
        QVERIFY(m_store->recordings().isEmpty());
        QCOMPARE(m_coordinator->phase(), AppPhase::idle());
        QCOMPARE(pillPhase(), DisplayPhase::hidden());
        QCOMPARE(notificationBodies(),
                 QStringList{"No speech detected \u2014 recording discarded."});
        QCOMPARE(m_sounds, 0);
        QVERIFY(m_keys->pasted.isEmpty());

        // The store is empty again at this point, so this copy is its only recording and
        // onlyRecording below can find it.
        const StoredRecording retried = storedCopy();
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral(" ")}, 0});
        // A retry without speech returns no transcript, like a refused one; the status checked
        // next is what tells them apart.
        QCOMPARE(await(m_coordinator->retryStored(retried)), std::nullopt);
        const StoredRecording kept = onlyRecording();
        QCOMPARE(kept.status,
                 RecordingStatus::failed("No speech detected \u2014 recording discarded."));
        // The path is optional and is tested before it is dereferenced. The audio has to stay on
        // disk, since a retry works on a recording the user chose to keep.
        QVERIFY(m_store->audioFilePath(kept) && QFile::exists(*m_store->audioFilePath(kept)));
    }

    // Over 1200 s the recording goes up in chunks (the chunk files are removed afterwards); at
    // 1200 s, or with no stored duration, as one file.
    void longRecordingsGoUpInChunks_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<bool>("chunked");
        // The limit is exclusive: 1200.5 s is chunked and exactly 1200 s is not. An unknown
        // duration is treated as short.
        QTest::newRow("1200.5 s") << std::optional<double>(1200.5) << true;
        QTest::newRow("1200 s") << std::optional<double>(1200) << false;
        QTest::newRow("unknown") << std::optional<double>() << false;
    }
    void longRecordingsGoUpInChunks() {
        QFETCH(std::optional<double>, duration);
        QFETCH(bool, chunked);
        m_settings->setRefineWithLLM(false);
        // The duration is given to the stored recording, and it is this value that chooses between
        // one file and chunks.
        const StoredRecording recording = storedCopy(duration);
        // Chunks are made in the private folder of temporary audio, and none is left there.
        const QDir temp(*TemporaryAudio::folder());
        // The chunk files are listed before and after the run and the two lists compared, so files
        // already there for another reason do not disturb the check.
        const QStringList tempBefore = temp.entryList({"mrv-chunk-*"});

        QVERIFY(await(m_coordinator->retryStored(recording)));

        const QList<RecordedRequest> uploads = m_fake->requests("POST", "note/process-note");
        QCOMPARE(uploads.size(), 1);
        // One upload is expected in every row, so the count cannot show whether the audio was
        // chunked. The form can: a whole file carries the preConverted part and a chunk does not.
        QCOMPARE(partValue(uploads[0], "preConverted").isEmpty(), chunked);
        QCOMPARE(temp.entryList({"mrv-chunk-*"}), tempBefore);
    }

    // Offline: the Whisper engine transcribes on this computer; nothing goes to the service
    // but the refine.
    void offlineWhisperDictation() {
        m_settings->setProcessingMode(ProcessingMode::offline);
        m_settings->setRefineWithLLM(false);
        // The segment has spaces around it to show that offline text is trimmed as well: the
        // stored and pasted text is "Hello offline."
        m_recognizers->setSegments({QStringLiteral(" Hello offline. ")});
        QList<AppPhase> phases;
        connect(m_coordinator.get(), &AppCoordinator::phaseChanged, this,
                [&] { phases.append(m_coordinator->phase()); });

        dictate();

        // Transcribing stands where an online run has uploading, and refining is missing because
        // it is switched off.
        QCOMPARE(phases, (QList<AppPhase>{AppPhase::recording(), AppPhase::transcribing(),
                                          AppPhase::idle()}));
        QCOMPARE(m_fake->requestCount("POST", "note/process-note"), 0);
        const StoredRecording stored = onlyRecording();
        QCOMPARE(stored.status, RecordingStatus::succeeded(QStringLiteral("Hello offline.")));
        QCOMPARE(stored.wasOnline, std::optional<bool>(false));
        QCOMPARE(m_keys->pasted, QStringList{"Hello offline."});
    }

    // Offline failures: the Indic model missing, the Indic engine failing, Whisper failing to
    // load; each leaves a failed, retryable recording.
    void offlineFailures_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("indicInstalled");
        QTest::addColumn<QString>("message");
        QTest::newRow("Indic model missing")
            << "hi" << false
            << "The Indic Conformer model isn't installed yet. Open Settings, confirm your "
               "language, and click Download model.";
        // With the model present the engine is called, and the fake engine's own error becomes the
        // message.
        QTest::newRow("Indic engine fails") << "hi" << true << "Indic engine unavailable.";
        QTest::newRow("Whisper model fails to load") << "en" << false << "broken model";
    }
    void offlineFailures() {
        QFETCH(QString, language);
        QFETCH(bool, indicInstalled);
        QFETCH(QString, message);
        m_settings->setProcessingMode(ProcessingMode::offline);
        m_settings->setPreferredLanguage(language);
        m_indicInstalled = indicInstalled;
        // Set for every row but felt only by the "en" row: the "hi" rows take the other engine and
        // do not reach this error.
        m_recognizers->setCreateError(QStringLiteral("broken model"));

        dictate();

        const StoredRecording stored = onlyRecording();
        QVERIFY(stored.status.kind() == RecordingStatus::Case::failed);
        QVERIFY2(stored.status.payload().contains(message), qPrintable(stored.status.payload()));
        QCOMPARE(m_coordinator->phase(), AppPhase::error(stored.status.payload()));
        QCOMPARE(m_coordinator->retryableStored()->id, stored.id);
        // A missing model must be noticed before the engine is asked, so one call is expected only
        // where the model is installed.
        QCOMPARE(m_indic.calls, indicInstalled ? 1 : 0);
    }

    // An imported file is copied into the store (the chosen file stays where it is), compacted,
    // uploaded as "upload" and left on the clipboard; the extension's case does not matter.
    void importFileRunsOntoTheClipboard() {
        m_settings->setRefineWithLLM(false);
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("Imported.")}, 0});
        // The upper-case extension is deliberate: the list of accepted types is in lower case, so
        // the import has to ignore case.
        const QString chosen = m_dir->filePath(QStringLiteral("Talk.WAV"));
        QVERIFY(QFile::copy(TestSupport::testData("speech-en-11s.wav"), chosen));

        const std::optional<StoredRecording> imported = await(m_coordinator->importFile(chosen));

        QVERIFY(imported);
        // The import copies and does not move: the file the user chose must still be where it was.
        QVERIFY(QFile::exists(chosen));
        QCOMPARE(imported->source, RecordingSource::imported);
        QCOMPARE(onlyRecording().id, imported->id);
        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("Imported.")));
        const QList<RecordedRequest> uploads = m_fake->requests("POST", "note/process-note");
        QCOMPARE(uploads.size(), 1);
        // Dictations send "recording" here, so this part tells the service which way the audio
        // came in.
        QCOMPARE(partValue(uploads[0], "via"), QStringLiteral("upload"));
        QCOMPARE(partValue(uploads[0], "preConverted"), QStringLiteral("true"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Imported."));
        QVERIFY(m_keys->pasted.isEmpty());
        QCOMPARE(notificationBodies(), QStringList{"Transcript copied to clipboard."});
    }

    // Refused before anything is stored: nothing is left in the store or its folder.
    void importFileRefusals_data() {
        QTest::addColumn<QString>("name");
        // An optional keeps a file that does not exist apart from a file that exists with no bytes
        // in it; each has its own row and message.
        QTest::addColumn<std::optional<QByteArray>>("content"); // none: no such file
        QTest::addColumn<QString>("message");
        const QByteArray speech = [] {
            QFile file(TestSupport::testData(QStringLiteral("speech-en-11s.wav")));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // The bytes are good speech, so the refusal comes from the name alone. The message shows
        // the extension in lower case, ".mov" for "clip.MOV".
        QTest::newRow("unsupported type")
            << "clip.MOV" << std::optional(speech)
            << "Unsupported file type .mov. Groq accepts: flac, m4a, mp3, mp4, mpeg, mpga, ogg, "
               "wav, webm";
        // With no extension the message has nothing to put between its own two dots, hence "type
        // ..".
        QTest::newRow("no extension")
            << "clip" << std::optional(speech)
            << "Unsupported file type .. Groq accepts: flac, m4a, mp3, mp4, mpeg, mpga, ogg, wav, "
               "webm";
        QTest::newRow("file gone")
            << "gone.mp3" << std::optional<QByteArray>() << "Could not import file.";
        QTest::newRow("empty wav") << "empty.wav" << std::optional(QByteArray())
                                   << "Could not import “empty.wav”: it holds no audio.";
        // Only the first 44 bytes are kept: a header and no samples. Its message differs from that
        // of the file with no bytes, which is said to hold no audio.
        QTest::newRow("wav header only")
            << "header.wav" << std::optional(speech.left(44))
            << "Could not import “header.wav”: it is not an audio file Murvane can read.";
        // One second of black picture with no sound track, made by ffmpeg while the table is
        // built. The bytes are read before the temporary folder is removed on leaving the lambda.
        const QByteArray silentVideo = [] {
            QTemporaryDir folder;
            const QString path = folder.filePath(QStringLiteral("video.mp4"));
            QFile file(path);
            return TestSupport::runFfmpeg(
                       {"-f", "lavfi", "-i", "color=c=black:s=16x16:d=1", path}) &&
                           file.open(QIODevice::ReadOnly)
                       ? file.readAll()
                       : QByteArray();
        }();
        QTest::newRow("video without audio") << "clip.mp4" << std::optional(silentVideo)
                                             << "Could not import “clip.mp4”: it holds no audio.";
        // Plain text under an accepted extension: the name passes, so the content itself has to be
        // examined for the file to be refused.
        QTest::newRow("text renamed mp3")
            << "notes.mp3"
            << std::optional(QByteArray("Agenda: budget, hiring, launch.\n").repeated(40))
            << "Could not import “notes.mp3”: it is not an audio file Murvane can read.";
    }
    void importFileRefusals() {
        QFETCH(QString, name);
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(QString, message);
        const QString chosen = m_dir->filePath(name);
        if (content) {
            // The file object lives only in this block, so it is closed and its bytes are written
            // out before the import reads the file.
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(*content);
        }
        QCOMPARE(await(m_coordinator->importFile(chosen)), std::nullopt);
        QVERIFY(m_store->recordings().isEmpty());
        // Looks at the folder on disk as well as at the list of recordings, because a copy made
        // before the refusal would not show up in the list.
        QCOMPARE(QDir(m_store->rootURL())
                     .entryList({QStringLiteral("*.wav"), QStringLiteral("*.mp3")}, QDir::Files),
                 QStringList());
        QCOMPARE(notificationBodies(), QStringList{message});
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // Nothing the user names can hold the application: a FIFO, a device, a folder or a link to
    // one is refused before anything opens it, and a header that declares absurd values is
    // refused before anything is built from it. Each says why; nothing is stored or sent, and
    // no copy stays among the temporary audio.
    void importRefusesWhatCanHoldTheApplication_data() {
        // The rows name a kind of file instead of giving its bytes, since a FIFO, a folder or a
        // link has to be created by the test itself.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        const QString notAFile =
            QStringLiteral("Could not import “x.wav”: it is not a regular file.");
        const QString outOfRange =
            QStringLiteral("Could not import “x.wav”: its header declares a sample rate, "
                           "channel count or length out of range.");
        QTest::newRow("FIFO") << "fifo" << notAFile;
        QTest::newRow("link to a FIFO") << "link to fifo" << notAFile;
        QTest::newRow("link to /dev/zero") << "link to /dev/zero" << notAFile;
        QTest::newRow("folder") << "folder" << notAFile;
        QTest::newRow("108-byte WAV declaring 520,105,792 Hz") << "520 MHz" << outOfRange;
        QTest::newRow("WAV declaring 500 channels") << "500 channels" << outOfRange;
        QTest::newRow("WAV declaring 3 Hz") << "3 Hz" << outOfRange;
        QTest::newRow("WAV whose LIST chunk declares 671 MB")
            << "huge chunk"
            << QStringLiteral(
                   "Could not import “x.wav”: it is not an audio file Murvane can read.");
    }
    void importRefusesWhatCanHoldTheApplication() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // One name for all the kinds, because the expected messages quote it.
        const QString chosen = m_dir->filePath(QStringLiteral("x.wav"));
        const QString fifo = m_dir->filePath(QStringLiteral("pipe"));
        // For "fifo" the pipe is made at the chosen path itself; for "link to fifo" it is made
        // beside it and the next step links to it. Opening a FIFO for reading normally blocks
        // until a writer appears, and there is none here, so an import that opened it would hang.
        if (kind == "fifo" || kind == "link to fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(kind == "fifo" ? chosen : fifo).constData(), 0600),
                     0);
        if (kind == "link to fifo")
            QVERIFY(QFile::link(fifo, chosen));
        // This device supplies bytes without end, so an import that read to the end of the file
        // would not return.
        if (kind == "link to /dev/zero")
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), chosen));
        if (kind == "folder")
            QVERIFY(QDir().mkdir(chosen));
        if (kind == "huge chunk") {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray::fromHex(
                "52494646465f050057415645666d74201000000001000100803e0800007d0000020010004c495354"
                "1a000028494e464f495346540e0000004c61766631382e32372e3130300064617461ffffff24ffff"
                "ffffffffffffffffffffffffffff027602"));
        }
        if (kind == "520 MHz" || kind == "500 channels" || kind == "3 Hz") {
            QFile file(chosen);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Each of these rows puts one value out of range and keeps the others ordinary: "500
            // channels" uses 16000 Hz, while "3 Hz" and "520 MHz" use one channel. With 64 bytes
            // of data after the header, the file is complete apart from that value.
            const int rate = kind == "520 MHz" ? 520'105'792 : kind == "3 Hz" ? 3 : 16000;
            file.write(TestSupport::wavHeader(rate, kind == "500 channels" ? 500 : 1, 64));
            file.write(QByteArray(64, '\x01'));
        }

        QCOMPARE(await(m_coordinator->importFile(chosen)), std::nullopt);

        QCOMPARE(notificationBodies(), QStringList{message});
        QVERIFY(m_store->recordings().isEmpty());
        // AllEntries lists folders too, which the Files filter in importFileRefusals leaves out;
        // one of the kinds here is a folder named like a WAV file.
        QCOMPARE(QDir(m_store->rootURL()).entryList({QStringLiteral("*.wav")}, QDir::AllEntries),
                 QStringList());
        // The import may work on a temporary copy before it decides, so a refusal has to remove
        // that copy as well.
        QCOMPARE(QDir(*TemporaryAudio::folder()).entryList({QStringLiteral("mrv-import-*")}),
                 QStringList());
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // A link to an audio file is the file it names: imported as any other.
    void importFollowsALinkToAnAudioFile() {
        m_settings->setRefineWithLLM(false);
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("Linked.")}, 0});
        const QString chosen = m_dir->filePath(QStringLiteral("talk.wav"));
        // The link has the accepted name and points to a regular file, in contrast to the refused
        // links of the test above.
        QVERIFY(QFile::link(TestSupport::testData("speech-en-11s.wav"), chosen));
        const std::optional<StoredRecording> imported = await(m_coordinator->importFile(chosen));
        QVERIFY(imported);
        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("Linked.")));
        // About 11 s, the length of the speech file, shows that the audio behind the link was read
        // and not the link itself. The tolerance of 0.1 s allows for rounding when the audio is
        // converted.
        QVERIFY(imported->duration && std::abs(*imported->duration - 11.0) < 0.1);
        QCOMPARE(QDir(*TemporaryAudio::folder()).entryList({QStringLiteral("mrv-import-*")}),
                 QStringList());
    }

    // A quit (Quit, logout, SIGTERM) while the stop press is being finished keeps what the user
    // said: stored as awaiting and on disk before the process ends; the stop that would have
    // gone on does nothing more.
    void quitAfterTheStopPressStoresTheDictation() {
        // The capture holds the stop, which leaves the dictation between the stop press and the
        // store, the moment at which a quit could lose it.
        m_capture->holdStop = true;
        run(m_coordinator->beginRecording());
        // Not awaited, because the stop is held until the release further down.
        m_coordinator->endRecordingAndProcess();
        // The quit must not come before the stop has reached the hold, or it would find a
        // recording still running.
        QTRY_COMPARE(m_capture->heldStops, 1);

        // Checked straight afterwards with no turn of the event loop in between, since a process
        // that is ending may not get another one.
        m_coordinator->storeStoppedRecordingsAtQuit();

        const StoredRecording stored = onlyRecording();
        QCOMPARE(stored.status, RecordingStatus::awaiting());
        QCOMPARE(stored.source, RecordingSource::recorded);
        QVERIFY(m_store->audioFilePath(stored) && QFile::exists(*m_store->audioFilePath(stored)));
        // A second store opened on the same folder knows only what is on disk, so finding the
        // recording there proves that it was written and not merely kept in memory.
        RecordingsStore restarted(m_dir->path());
        restarted.switchUser(kUser);
        QCOMPARE(restarted.recordings().size(), 1);
        QCOMPARE(restarted.recordings().constFirst().id, stored.id);

        // Lets the stop go on after the quit has stored the audio: it must not store it again,
        // start an upload or post a notice.
        m_capture->release();
        QTRY_COMPARE(m_capture->held, 0);
        // One more pass of the event loop gives work queued by the released stop a chance to run;
        // without it the checks for nothing happening could pass too early.
        QCoreApplication::processEvents();
        QCOMPARE(onlyRecording().status, RecordingStatus::awaiting());
        QVERIFY(notificationBodies().isEmpty());
        QCOMPARE(m_fake->requests("POST", "note/process-note").size(), 0);
    }

    // The index cannot be written (here a folder stands where the file goes; a full disk is
    // the store's own test): the user is told once, with the reason, however many writes the
    // dictation makes, and the transcript still reaches them.
    void aStoreThatCannotWriteSaysSoOnce() {
        m_settings->setRefineWithLLM(false);
        m_fake->setNextUpload({QStringLiteral("completed"), {QStringLiteral("Hello.")}, 0});
        // A folder at the path of the index makes writing that file fail, also where the tests run
        // with rights that would ignore file permissions.
        QVERIFY(QDir().mkpath(m_store->indexURL()));

        dictate();
        m_store->flush();

        // Searched by text because other notices may be posted as well. The wait is for exactly
        // one match, so a second notice already posted would fail it.
        QTRY_VERIFY(notificationBodies().filter(QStringLiteral("could not be saved")).size() == 1);
        const QString told =
            notificationBodies().filter(QStringLiteral("could not be saved")).first();
        // The fixed opening is 36 characters long, so a size over 40 means that at least five
        // characters of reason follow it.
        QVERIFY2(told.startsWith(QStringLiteral("Your recordings could not be saved: ")) &&
                     told.size() > 40,
                 qPrintable(told));
        QCOMPARE(onlyRecording().status, RecordingStatus::succeeded(QStringLiteral("Hello.")));
        QCOMPARE(m_keys->pasted, QStringList{QStringLiteral("Hello.")});
        // Makes way for the cleanup. rmdir removes only an empty folder, so this also shows that
        // nothing was written inside it.
        QVERIFY(QDir().rmdir(m_store->indexURL()));
    }

    // While a dictation records, an import is kept in the store but not run.
    void importWhileBusyIsStoredNotRun() {
        run(m_coordinator->beginRecording());
        const std::optional<StoredRecording> imported = await(
            m_coordinator->importFile(TestSupport::testData(QStringLiteral("speech-en-11s.wav"))));
        // The caller gets the stored recording although it was not run, so a busy coordinator
        // delays the import and does not lose it.
        QVERIFY(imported);
        QCOMPARE(onlyRecording().status, RecordingStatus::awaiting());
        QCOMPARE(notificationBodies(), QStringList{"Finish the current recording first."});
        // The dictation under way must not be disturbed by the import.
        QCOMPARE(m_coordinator->phase(), AppPhase::recording());
    }

    // Recordings left processing are finished for the user signed in, with a stored token;
    // otherwise nothing is asked of the service.
    void reconcileNeedsASignedInUserAndToken_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("finished");
        QTest::newRow("signed in") << true << std::optional<QString>("token") << true;
        QTest::newRow("signed out") << false << std::optional<QString>("token") << false;
        QTest::newRow("no token") << true << std::optional<QString>() << false;
        QTest::newRow("empty token") << true << std::optional<QString>("") << false;
    }
    void reconcileNeedsASignedInUserAndToken() {
        QFETCH(bool, signedIn);
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, finished);
        // The fake already has the finished note under the id that the recording is waiting for,
        // so a single question to the service is enough to complete it.
        m_fake->addNote(QStringLiteral("n1"),
                        {QStringLiteral("completed"), {QStringLiteral("Finished.")}, 0});
        const StoredRecording recording = storedCopy();
        // Puts the recording in the state that a run leaves when it ends before the service has
        // finished.
        m_store->update(recording.id, RecordingStatus::processing(QStringLiteral("n1")));
        if (!signedIn)
            m_user.reset();
        m_token = token;

        m_coordinator->reconcileInFlightRecordings();

        if (finished) {
            // The call above is not awaited, so the result is waited for here.
            QTRY_COMPARE(onlyRecording().status,
                         RecordingStatus::succeeded(QStringLiteral("Finished.")));
        } else {
            // Drained before counting, because a request still on its way would be missed by a
            // count taken at once.
            m_fake->drain(*m_api);
            QCOMPARE(m_fake->requests().size(), 0);
            QCOMPARE(onlyRecording().status, RecordingStatus::processing(QStringLiteral("n1")));
        }
        // This work goes on in the background, so it stays quiet whether it finishes a recording
        // or not.
        QVERIFY(notificationBodies().isEmpty());
    }
};

// The clipboard used above needs a GUI application object, which QTEST_MAIN creates and the
// guiless variant does not.
QTEST_MAIN(TestDictation)
#include "tst_Dictation.moc"

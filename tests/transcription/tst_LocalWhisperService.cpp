/*
 * Drives the on-device Whisper service through loading, joining, replacing, failing, transcribing
 * and cancelling, with fakes in place of the model download and the recognizer. A test usually
 * holds a fake at some step, starts an operation as a pending coroutine, checks the state in
 * between, then releases the fake and collects the result. Both fakes are shared with the service,
 * so their counters show how much work was really started. Holds must be released before the
 * worker pool is waited for. The last test swaps the fake source for the real downloader, talking
 * to a fake hub.
 */
#include "core/OffThread.h"
#include "core/WorkPools.h"
#include "fakes/FakeWhisperHub.h"
#include "fakes/FakeWhisperModelSource.h"
#include "fakes/FakeWhisperRecognizer.h"
#include "support/TestSupport.h"
#include "transcription/LocalWhisperService.h"
#include "transcription/WhisperModelDownloader.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

namespace {

using Kind = LocalWhisperLoadState::Kind;

// Two different variants, so that a load of one can meet a load of the other. The log message
// expected in callersOfOneVariantShareOneLoad spells out the name of kModelA, so changing this
// value means changing that text too.
const WhisperKitModel kModelA = WhisperKitModel::base;
const WhisperKitModel kModelB = WhisperKitModel::smallEN;

// Turns a state into text so that a whole sequence can be compared as one QStringList, with
// readable output on a mismatch. Progress 0.25 becomes "downloading(0.25)" and 0 becomes
// "downloading(0)".
QString describe(const LocalWhisperLoadState& state) {
    switch (state.kind()) {
    case Kind::downloading:
        return QStringLiteral("downloading(%1)").arg(state.progress());
    case Kind::failed:
        return QStringLiteral("failed(%1)").arg(state.message());
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::loading:
        return QStringLiteral("loading");
    case Kind::ready:
        return QStringLiteral("ready");
    }
    return {};
}

// Every state the service passes through, in order.
class StateRecorder {
public:
    // Records changes only from here on, not the state the service is in already. Creating the
    // recorder after a first load therefore makes an empty list mean "nothing changed since". The
    // state is read while the signal is being delivered, so each entry is the state that signal
    // announced.
    explicit StateRecorder(LocalWhisperService& service) {
        QObject::connect(&service, &LocalWhisperService::stateChanged, &m_context,
                         [this, &service] { m_states.append(describe(service.state())); });
    }
    [[nodiscard]] const QStringList& states() const { return m_states; }

private:
    // Receiver of the connection: when the recorder goes out of scope, the connection ends with
    // it, and a later signal cannot reach the lambda's dangling pointer.
    QObject m_context;
    QStringList m_states;
};

// A started coroutine whose result the test picks up later.
template <typename T> class Pending {
public:
    // QCoro tasks start eagerly, so by the time this constructor runs the operation has already
    // advanced to its first suspension. That is why a test can check the downloading state
    // straight after creating a Pending.
    explicit Pending(QCoro::Task<T>&& task)
        : m_result(std::make_shared<std::optional<T>>()) {
        collect(std::move(task), m_result);
    }
    [[nodiscard]] bool done() const { return m_result->has_value(); }
    // Runs the event loop until the result arrives, for at most 10 seconds. There is no value to
    // return after a timeout, so qFatal ends the whole run. The reference stays valid as long as
    // this Pending does.
    const T& result() {
        if (!QTest::qWaitFor([this] { return done(); }, 10000))
            qFatal("the operation did not end");
        return **m_result;
    }

private:
    // Static, with both parameters taken by value, so the coroutine frame owns what it needs. If a
    // test fails early and destroys the Pending, the late result is still written to live memory.
    static QCoro::Task<> collect(QCoro::Task<T> task, std::shared_ptr<std::optional<T>> result) {
        *result = co_await task;
    }

    std::shared_ptr<std::optional<T>> m_result;
};

using PendingLoad = Pending<std::optional<LocalWhisperFailure>>;

QString notReadyMessage() {
    return LocalWhisperFailure{LocalWhisperError::modelNotReady, {}}.message();
}

QString speechFile() {
    return TestSupport::testData(QStringLiteral("speech-en-11s.wav"));
}

} // namespace

class TestLocalWhisperService : public QObject {
    Q_OBJECT

    std::shared_ptr<FakeWhisperModelSource> m_source;
    // Shared with the service, so a test can hold, release and inspect the recognizers after the
    // service was built, and several services can use one factory.
    std::shared_ptr<FakeWhisperRecognizerFactory> m_recognizers;
    std::unique_ptr<LocalWhisperService> m_service;

    // Blocks in an event loop until the load ends. An empty optional means success, so the tests
    // write QVERIFY(!load(...)) for a load that worked.
    std::optional<LocalWhisperFailure> load(WhisperKitModel model) {
        return QCoro::waitFor(m_service->ensureLoaded(model));
    }
    TranscriptionResult transcribe(std::optional<QString> language = std::nullopt,
                                   const QString& path = speechFile()) {
        return QCoro::waitFor(m_service->transcribe(path, language, CancellationToken()));
    }

private slots:
    // Runs before each test and each data row, so the fakes' counters start afresh and the service
    // starts idle.
    void init() {
        m_source = std::make_shared<FakeWhisperModelSource>();
        m_recognizers = std::make_shared<FakeWhisperRecognizerFactory>();
        m_service = std::make_unique<LocalWhisperService>(m_source, m_recognizers);
    }
    void cleanup() {
        // Also runs after a test that failed halfway with a hold in place. The holds must go
        // first: a worker still waiting on one would make waitForDone block forever. The service
        // is dropped only once the workers have finished.
        m_recognizers->holdCreation(false);
        m_recognizers->holdTranscription(false);
        WorkPools::longJobs().waitForDone();
        m_service.reset();
    }

    void aLoadGoesFromDownloadingToReady() {
        StateRecorder recorder(*m_service);
        QCOMPARE(m_service->state().kind(), Kind::idle);
        // Held, the source finishes only when told to, which lets the test see each step of the
        // download.
        m_source->setHeld(true);
        PendingLoad load(m_service->ensureLoaded(kModelA));
        QCOMPARE(m_service->state(), LocalWhisperLoadState::downloading(0));
        m_source->report(0.25);
        m_source->report(0.5);
        // Reports are applied through the event loop, so the new value shows up only after events
        // have run.
        QTRY_COMPARE(m_service->state(), LocalWhisperLoadState::downloading(0.5));
        m_source->succeed();
        QVERIFY(!load.result());
        QCOMPARE(recorder.states(), (QStringList{"downloading(0)", "downloading(0.25)",
                                                 "downloading(0.5)", "loading", "ready"}));
        QVERIFY(m_service->loadedModel() == kModelA);
        QCOMPARE(m_recognizers->createdFrom(),
                 QStringList{FakeWhisperModelSource::pathFor(kModelA)});
    }

    void progressAfterTheDownloadStepIsIgnored() {
        StateRecorder recorder(*m_service);
        m_source->setHeld(true);
        // With creation held too, the service stays in loading after the download succeeds,
        // leaving time to send a late report.
        m_recognizers->holdCreation(true);
        PendingLoad load(m_service->ensureLoaded(kModelA));
        m_source->succeed();
        QTRY_COMPARE(m_service->state().kind(), Kind::loading);
        m_source->reportAfterEnd(0.9);
        QCoreApplication::processEvents(); // a report is applied as an event of its own
        QCOMPARE(m_service->state().kind(), Kind::loading);
        m_recognizers->holdCreation(false);
        QVERIFY(!load.result());
        // A second late report, this time after ready: it must not bring the state back to
        // downloading either.
        m_source->reportAfterEnd(0.95);
        QCoreApplication::processEvents();
        QCOMPARE(recorder.states(), (QStringList{"downloading(0)", "loading", "ready"}));
    }

    void theLoadedVariantReturnsAtOnce() {
        QVERIFY(!load(kModelA));
        // Created after the first load, so the empty list below proves that the second call did
        // not pass through any state, not even briefly.
        StateRecorder recorder(*m_service);
        QVERIFY(!load(kModelA));
        QCOMPARE(recorder.states(), QStringList());
        QCOMPARE(m_source->requests().size(), 1);
        QCOMPARE(m_recognizers->creationsStarted(), 1);
    }

    void callersOfOneVariantShareOneLoad() {
        m_source->setHeld(true);
        PendingLoad first(m_service->ensureLoaded(kModelA));
        // Must be registered before the call that logs it. QTest fails the test if the message
        // never comes, so this also checks that the second caller took the joining path.
        QTest::ignoreMessage(QtInfoMsg,
                             "ensureLoaded: openai_whisper-base already downloading/loading — "
                             "joining it");
        PendingLoad second(m_service->ensureLoaded(kModelA));
        m_source->succeed();
        QVERIFY(!first.result());
        QVERIFY(!second.result());
        QCOMPARE(m_source->requests().size(), 1);
        QCOMPARE(m_recognizers->creationsStarted(), 1);
    }

    void joinedCallersShareAFailure() {
        m_source->setHeld(true);
        PendingLoad first(m_service->ensureLoaded(kModelA));
        PendingLoad second(m_service->ensureLoaded(kModelA));
        // One failure of the source ends the single shared load, and both callers must receive the
        // same error and detail. The state keeps only the detail, while message() puts the general
        // sentence in front of it.
        m_source->fail("The model download failed: Connection refused");
        const LocalWhisperFailure expected{LocalWhisperError::loadFailed,
                                           "The model download failed: Connection refused"};
        QVERIFY(first.result() == expected);
        QVERIFY(second.result() == expected);
        QCOMPARE(first.result()->message(),
                 "Could not load Whisper model: The model download failed: Connection refused");
        QCOMPARE(m_service->state(),
                 LocalWhisperLoadState::failed("The model download failed: Connection refused"));
        QVERIFY(!m_service->loadedModel());
        // The download failed, so there was no file from which to create a recognizer.
        QCOMPARE(m_recognizers->creationsStarted(), 0);

        // The next call starts a fresh load.
        m_source->setHeld(false);
        QVERIFY(!load(kModelA));
        // A failed load is not remembered as an answer. The two joined callers made one request
        // between them, and the retry makes the second.
        QCOMPARE(m_source->requests().size(), 2);
    }

    void anotherVariantWaitsThenReplaces() {
        m_source->setHeld(true);
        PendingLoad a(m_service->ensureLoaded(kModelA));
        // Two callers want B while A is still being fetched. Both must wait for A, then share one
        // load of B.
        PendingLoad b1(m_service->ensureLoaded(kModelB));
        PendingLoad b2(m_service->ensureLoaded(kModelB));
        QCoreApplication::processEvents(); // a load is asked for at once or not before A ends
        QCOMPARE(m_source->requests(), QList<WhisperKitModel>{kModelA});
        QVERIFY(!b1.done() && !b2.done());

        m_source->succeed();
        QVERIFY(!a.result());
        // B's request reaching the source marks the moment between the two models, in which the
        // following checks look at the service.
        QTRY_COMPARE(m_source->pendingCount(), 1);
        // B's load dropped A before fetching anything.
        QVERIFY(!m_service->loadedModel());
        QCOMPARE(m_service->state(), LocalWhisperLoadState::downloading(0));
        // A was usable a moment ago, but it is gone as soon as B's load begins, so a transcription
        // during the download is refused.
        QCOMPARE(transcribe().failure->message, notReadyMessage());

        m_source->succeed();
        QVERIFY(!b1.result());
        QVERIFY(!b2.result());
        // Three calls, two requests: the two waiting callers of B did not each start a download.
        QCOMPARE(m_source->requests(), (QList<WhisperKitModel>{kModelA, kModelB}));
        QVERIFY(m_service->loadedModel() == kModelB);
        // Waits because a replaced recognizer may be released on a worker thread a little after
        // the load has ended.
        QTRY_COMPARE(m_recognizers->liveRecognizers(), 1);
    }

    void aWaitingVariantLoadsAfterAFailure() {
        m_source->setHeld(true);
        PendingLoad a(m_service->ensureLoaded(kModelA));
        PendingLoad b(m_service->ensureLoaded(kModelB));
        // The failure belongs to A's caller alone. B's caller was only waiting for its turn, so
        // its load must still start and succeed.
        m_source->fail("boom");
        QCOMPARE(a.result()->error, LocalWhisperError::loadFailed);
        QTRY_COMPARE(m_source->pendingCount(), 1);
        m_source->succeed();
        QVERIFY(!b.result());
        QVERIFY(m_service->loadedModel() == kModelB);
    }

    void aFailedRecognizerLeavesNothingLoaded() {
        QVERIFY(!load(kModelA));
        m_recognizers->setCreateError("not a ggml file");
        StateRecorder recorder(*m_service);
        // A is dropped before B's recognizer is created, so when that creation fails there is no
        // earlier model to return to, and the service ends with none loaded.
        const auto failure = load(kModelB);
        QVERIFY(failure == (LocalWhisperFailure{LocalWhisperError::loadFailed, "not a ggml file"}));
        QCOMPARE(recorder.states(),
                 (QStringList{"downloading(0)", "loading", "failed(not a ggml file)"}));
        QVERIFY(!m_service->loadedModel());
        QTRY_COMPARE(m_recognizers->liveRecognizers(), 0); // released by its worker
        const auto result = transcribe();
        QCOMPARE(result.failure->kind, TranscriptionFailure::Kind::failed);
        QCOMPARE(result.failure->message,
                 "On-device Whisper model is not loaded yet. Open Settings → General → "
                 "Transcription engine to download it.");
    }

    void transcribeBeforeAnyLoadIsNotReady() {
        const auto result = transcribe();
        QVERIFY(!result.text);
        QCOMPARE(result.failure->message, notReadyMessage());
        // The refusal comes before any recognizer is involved.
        QCOMPARE(m_recognizers->transcriptionsStarted(), 0);
    }

    void transcriptJoinsWindowsAndTrimsTheEnds_data() {
        QTest::addColumn<QStringList>("segments");
        QTest::addColumn<QString>("transcript"); // empty: no speech
        QTest::newRow("one window") << QStringList{" Hello there.\n"} << "Hello there.";
        // Windows are joined with one space and only the ends of the result are trimmed: "Hello" +
        // " " + " world" keeps both inner spaces.
        QTest::newRow("leading space inside") << QStringList{"Hello", " world"} << "Hello  world";
        QTest::newRow("three windows") << QStringList{"a", "b", "c"} << "a b c";
        // Joined, the three windows are nothing but white space, so trimming leaves an empty text,
        // which is reported as a noSpeech failure and not as an empty transcript.
        QTest::newRow("all blank") << QStringList{" ", "\n", ""} << "";
        QTest::newRow("no windows") << QStringList{} << "";
    }
    void transcriptJoinsWindowsAndTrimsTheEnds() {
        QFETCH(QStringList, segments);
        QFETCH(QString, transcript);
        m_recognizers->setSegments({segments.begin(), segments.end()});
        QVERIFY(!load(kModelA));
        const auto result = transcribe();
        if (transcript.isEmpty()) {
            QCOMPARE(result.failure->kind, TranscriptionFailure::Kind::noSpeech);
            QCOMPARE(result.failure->message, "On-device Whisper returned an empty transcript.");
        } else {
            QCOMPARE(result.text, transcript);
        }
        // The whole file reached the recognizer as 16 kHz mono.
        QVERIFY(std::abs(double(m_recognizers->lastSampleCount()) / 16000.0 - 11.0) < 0.2);
    }

    void languageIsPassedAsGiven() {
        QVERIFY(!load(kModelA));
        QVERIFY(transcribe(QStringLiteral("de")).text);
        QCOMPARE(m_recognizers->lastOptions()->language, QStringLiteral("de"));
        QVERIFY(transcribe(std::nullopt).text);
        // No language is handed on as no language; the "de" of the call before must not linger.
        QVERIFY(!m_recognizers->lastOptions()->language);
        QCOMPARE(m_recognizers->lastOptions()->sampleLength, 224);
    }

    void failedTranscriptionsLeaveTheModelLoaded() {
        QVERIFY(!load(kModelA));
        m_recognizers->setTranscribeError("decoder ran out of memory");
        StateRecorder recorder(*m_service);
        auto result = transcribe();
        QCOMPARE(result.failure->message,
                 "On-device transcription failed: decoder ran out of memory");

        QTemporaryDir dir;
        QFile notAudio(dir.filePath("note.m4a"));
        QVERIFY(notAudio.open(QIODevice::WriteOnly));
        // 850 bytes of plain text under an audio file name, so that opening it as audio fails.
        notAudio.write(QByteArray("not audio at all\n").repeated(50));
        notAudio.close();
        result = transcribe(std::nullopt, notAudio.fileName());
        QCOMPARE(result.failure->kind, TranscriptionFailure::Kind::failed);
        // The recognizer's error is still set here, yet the message is about the file: reading the
        // audio fails before the recognizer gets a turn. Only the beginning is compared, and the
        // full text is printed on a mismatch.
        QVERIFY2(result.failure->message.startsWith(
                     "On-device transcription failed: The audio file could not be opened."),
                 qPrintable(result.failure->message));

        m_recognizers->setTranscribeError({});
        QCOMPARE(transcribe().text, QStringLiteral("hello world"));
        // Neither failure nor the success after them changed the load state, so a bad file does
        // not cost the user a reload.
        QCOMPARE(recorder.states(), QStringList());
        QVERIFY(m_service->loadedModel() == kModelA);
    }

    void aRunningTranscriptionKeepsItsRecognizer() {
        QVERIFY(!load(kModelA));
        m_recognizers->holdTranscription(true);
        Pending<TranscriptionResult> running(
            m_service->transcribe(speechFile(), std::nullopt, CancellationToken()));
        // Wait until the recognizer is really in use, otherwise the load of B could replace A
        // before the transcription had taken hold of it.
        QTRY_COMPARE(m_recognizers->transcriptionsStarted(), 1);

        QVERIFY(!load(kModelB));
        // B loads without waiting for the transcription. The two live recognizers are A's, kept by
        // the running job, and B's, now the loaded one; A's goes once the job ends.
        QCOMPARE(m_recognizers->liveRecognizers(), 2);
        m_recognizers->holdTranscription(false);
        QCOMPARE(running.result().text, QStringLiteral("hello world"));
        QTRY_COMPARE(m_recognizers->liveRecognizers(), 1);
    }

    // A model load and transcriptions held for as long as they like, as many as the global pool
    // has threads, take none of its threads: a window's short jobs there still run.
    void longJobsLeaveTheGlobalPoolFree_data() {
        QTest::addColumn<bool>("loading");
        QTest::newRow("model load held") << true;
        QTest::newRow("transcriptions held") << false;
    }

    void longJobsLeaveTheGlobalPoolFree() {
        QFETCH(bool, loading);
        // Read from the machine, so the test holds exactly as many transcriptions as could fill
        // the global pool if they ran there.
        const int globalThreads = QThreadPool::globalInstance()->maxThreadCount();
        std::vector<std::unique_ptr<LocalWhisperService>> services;
        std::vector<std::unique_ptr<PendingLoad>> loads;
        std::vector<std::unique_ptr<Pending<TranscriptionResult>>> transcriptions;
        if (loading) {
            m_recognizers->holdCreation(true);
            loads.push_back(std::make_unique<PendingLoad>(m_service->ensureLoaded(kModelA)));
            QTRY_COMPARE(m_recognizers->creationsStarted(), 1);
        } else {
            m_recognizers->holdTranscription(true);
            for (int i = 0; i < globalThreads; ++i) {
                // Each transcription gets a service and a loaded model of its own, while all
                // services share the fakes, so one hold stops every one of them and one counter
                // sees them all.
                services.push_back(std::make_unique<LocalWhisperService>(m_source, m_recognizers));
                QVERIFY(!QCoro::waitFor(services.back()->ensureLoaded(kModelA)));
                transcriptions.push_back(std::make_unique<Pending<TranscriptionResult>>(
                    services.back()->transcribe(speechFile(), std::nullopt, CancellationToken())));
            }
            // Every transcription must have started, not merely be queued; only then does an idle
            // global pool show that they run elsewhere.
            QTRY_COMPARE(m_recognizers->transcriptionsStarted(), globalThreads);
        }

        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        std::vector<QFuture<int>> shortJobs;
        // Twice as many jobs as threads, so the pool has to finish some and take up others.
        for (int i = 0; i < 2 * globalThreads; ++i)
            shortJobs.push_back(OffThread::runOnPool([i] { return i; }));
        for (int i = 0; i < 2 * globalThreads; ++i)
            QTRY_VERIFY(shortJobs.at(i).isFinished());

        // Both holds are released in either row, so that the results collected below can arrive.
        m_recognizers->holdCreation(false);
        m_recognizers->holdTranscription(false);
        for (const auto& load : loads)
            QVERIFY(!load->result());
        for (const auto& transcription : transcriptions)
            QCOMPARE(transcription->result().text, QStringLiteral("hello world"));
    }

    void aCancelledTranscriptionSaysSo() {
        QVERIFY(!load(kModelA));
        m_recognizers->holdTranscription(true);
        CancellationToken cancel;
        Pending<TranscriptionResult> running(
            m_service->transcribe(speechFile(), std::nullopt, cancel));
        // Cancelling only after the recognizer has started tests a transcription cut short, not
        // one refused at the start.
        QTRY_COMPARE(m_recognizers->transcriptionsStarted(), 1);
        cancel.cancel();
        m_recognizers->holdTranscription(false);
        // The held transcription is let go after the cancellation and must report cancelled, not
        // the text the fake would otherwise give.
        QCOMPARE(running.result().failure->kind, TranscriptionFailure::Kind::cancelled);
    }

    void loadsFromTheHub() {
        FakeWhisperHub hub;
        const QByteArray content = FakeWhisperHub::generateModel(256 * 1024, 3);
        const WhisperModelFile file = FakeWhisperHub::describe("ggml-base.bin", content);
        // Same content under another name; what sets this file apart is the wrong hash the hub
        // gives for it.
        const WhisperModelFile damaged = FakeWhisperHub::describe("ggml-small.en.bin", content);
        // Served slowly, so that the download reports progress in between and not only at its end.
        hub.addFile(file.fileName, content, FakeWhisperHub::Behaviour::Slow);
        hub.addFile(damaged.fileName, content, FakeWhisperHub::Behaviour::WrongHash);
        QTemporaryDir folder;
        // The third argument maps a variant to its file: kModelA gets the good one, every other
        // variant the damaged one.
        auto downloader = std::make_shared<WhisperModelDownloader>(
            hub.baseUrl(), folder.path(),
            [file, damaged](WhisperKitModel model) { return model == kModelA ? file : damaged; });
        LocalWhisperService service(downloader, m_recognizers);
        StateRecorder recorder(service);

        QVERIFY(!QCoro::waitFor(service.ensureLoaded(kModelA)));
        const QStringList states = recorder.states();
        // downloading(0), loading and ready make three states, so more than four means at least
        // two progress reports came through. Their exact number depends on timing and is not
        // pinned.
        QVERIFY2(states.size() > 4, qPrintable(states.join(", ")));
        QCOMPARE(states.first(), "downloading(0)");
        QCOMPARE(states.mid(states.size() - 2), (QStringList{"loading", "ready"}));
        // The recognizer is created from the file in the download folder, under the name the hub's
        // description gave.
        QCOMPARE(m_recognizers->createdFrom(), QStringList{folder.filePath(file.fileName)});
        QCOMPARE(QCoro::waitFor(service.transcribe(speechFile(), "en", {})).text, "hello world");

        const auto failure = QCoro::waitFor(service.ensureLoaded(kModelB));
        QCOMPARE(failure->message(), "Could not load Whisper model: The downloaded model file is "
                                     "damaged (its checksum does not match).");
        QCOMPARE(service.state().kind(), Kind::failed);
        // The damaged file is not left in the folder under any visible name, and the good file
        // from the first load is still there.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{file.fileName});
    }
};

QTEST_GUILESS_MAIN(TestLocalWhisperService)
#include "tst_LocalWhisperService.moc"

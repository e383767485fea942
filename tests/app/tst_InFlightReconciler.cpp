/*
 * Runs the reconciler against a fake service over real HTTP requests and reads the results back
 * from a real store. A test stores recordings with a processing status, calls reconcile once and
 * then waits on the store, because the work goes on in the event loop after the call returns. The
 * fake counts requests by method and path, so the tests check what was asked as well as what was
 * written. Reconciler, engine and API share the fake's address, one token and the m_user field,
 * which the engine reads through a callback. The fixture is rebuilt for every test and data row.
 */
#include "app/InFlightReconciler.h"
#include "fakes/FakeMurvaneService.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

// QTest keeps each column's value in a QVariant, so these types must be known to the meta-type
// system before addColumn and QFETCH use them. The macro has to stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(FakeNote)
Q_DECLARE_METATYPE(RecordingStatus)

namespace {

// The same id goes to the store, to m_user and to reconcile, so a run counts as the current user's
// until a test clears m_user.
const QString kUser = QStringLiteral("user-1");
const QString kToken = QStringLiteral("token");

} // namespace

// Recordings left processing on the server, finished against the fake service on loopback
// with the real store in a temporary folder.
class TestInFlightReconciler : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingsStore> m_store;
    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<InFlightReconciler> m_reconciler;
    // The signed-in user as the engine sees it. It is read on each call of the callback, so
    // resetting it reaches an engine that is already polling.
    std::optional<QString> m_user;

    // A stored recording whose status says the service processes `noteId`.
    StoredRecording processing(const QString& noteId) {
        const std::optional<StoredRecording> recording = m_store->ingest(
            TestSupport::testData("speech-en-11s.wav"), RecordingSource::recorded, 11.0, false);
        m_store->update(recording->id, RecordingStatus::processing(noteId));
        return *recording;
    }
    // Looks the recording up afresh on each call, which lets QTRY_COMPARE repeat it until the
    // status changes. An id the store does not hold reads as awaiting, so a lost recording fails a
    // comparison with processing, succeeded or failed.
    RecordingStatus statusOf(const StoredRecording& recording) const {
        for (const StoredRecording& stored : m_store->recordings())
            if (stored.id == recording.id)
                return stored.status;
        return RecordingStatus::awaiting();
    }
    // Counts fetches of the single note only. Polls go to note/background-process and do not add
    // to this number.
    int noteFetches(const QString& noteId) const {
        return m_fake->requestCount(QStringLiteral("GET"), QStringLiteral("note/") + noteId);
    }

private slots:
    // The order matters: the store needs its user before anything is ingested, and the fake must
    // be running before its base URL is taken. The override is in place before the API object is
    // made.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = std::make_unique<RecordingsStore>(m_dir->path());
        m_store->switchUser(kUser);
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        m_fake->setAccessToken(kToken);
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_user = kUser;
        // The reconciler gets a factory instead of an engine. Each engine it makes refers to m_api
        // and reads m_user through this fixture, so both must outlive the reconciler.
        m_reconciler = std::make_unique<InFlightReconciler>(*m_store, [this] {
            MRVCloudTranscriptionEngine engine(
                *m_api, [this] { return m_user; }, [] { return std::optional<QString>(kToken); });
            // A short interval lets notes that stay listed for several polls finish well within
            // the QTRY timeout.
            engine.setPollInterval(20ms);
            return engine;
        });
    }

    // The reconciler goes first because its engines use the API, and the API goes before the
    // server it talks to. The override is global state and is cleared so that no address of a
    // stopped fake is left behind.
    void cleanup() {
        m_reconciler.reset();
        m_api.reset();
        m_fake.reset();
        MRVEndpoints::apiBaseOverride().reset();
    }

    // The note still listed is fetched only once the service stops listing it; the other one
    // at once.
    void listedNoteIsFetchedAfterItLeavesTheList() {
        // The last field keeps this note on the background list for a while; with 0, as in the
        // note below, it is not listed at all.
        m_fake->addNote(QStringLiteral("listed"),
                        FakeNote{QStringLiteral("completed"), {QStringLiteral("later")}, 4});
        m_fake->addNote(QStringLiteral("done"),
                        FakeNote{QStringLiteral("completed"),
                                 {QStringLiteral("now"), QStringLiteral("here")},
                                 0});
        const StoredRecording listed = processing(QStringLiteral("listed"));
        const StoredRecording done = processing(QStringLiteral("done"));
        // Never given a note id, so it stays awaiting and shows that reconcile leaves such
        // recordings alone.
        const StoredRecording other = *m_store->ingest(TestSupport::testData("speech-en-11s.wav"),
                                                       RecordingSource::recorded, 11.0, false);

        m_reconciler->reconcile(*m_api, kUser, kToken);

        // The two pieces of text, "now" and "here", are joined with one space.
        QTRY_COMPARE(statusOf(done), RecordingStatus::succeeded(QStringLiteral("now here")));
        // This holds only while "listed" is still on the list, so it has to come right after
        // "done" has finished and before the wait for the other note.
        QCOMPARE(noteFetches(QStringLiteral("listed")), 0);
        QTRY_COMPARE(statusOf(listed), RecordingStatus::succeeded(QStringLiteral("later")));
        // Exactly one fetch: the waiting is done by asking for the list, not by asking for the
        // note again and again.
        QCOMPARE(noteFetches(QStringLiteral("listed")), 1);
        QCOMPARE(statusOf(other), RecordingStatus::awaiting());
    }

    void outcome_data() {
        QTest::addColumn<FakeNote>("note");
        QTest::addColumn<bool>("known");
        QTest::addColumn<RecordingStatus>("expected");
        QTest::newRow("failed on the server")
            << FakeNote{QStringLiteral("error"), {}, 0} << true
            << RecordingStatus::failed(QStringLiteral("Transcription failed on the server."));
        // The note is listed at first, so the failure is found after polling and must give the
        // same message as one found at once.
        QTest::newRow("failed after the wait")
            << FakeNote{QStringLiteral("error"), {}, 2} << true
            << RecordingStatus::failed(QStringLiteral("Transcription failed on the server."));
        // An empty transcript of a completed note is a success with empty text, not an error.
        QTest::newRow("completed without speech") << FakeNote{QStringLiteral("completed"), {}, 0}
                                                  << true << RecordingStatus::succeeded(QString());
        // Not listed, not completed and without text: the recording must fail instead of staying
        // in processing. The expected text is built from MRVAPIError so that it follows that
        // class's wording.
        QTest::newRow("no text without completing")
            << FakeNote{QStringLiteral("pending"), {}, 0} << true
            << RecordingStatus::failed(MRVAPIError::server(0, QStringLiteral("The server returned "
                                                                             "no transcript."))
                                           .message());
        // The empty note is only a filler for the column. With known false it is never added, and
        // the fetch of "n1" gets a 404.
        QTest::newRow("note unknown to the service")
            << FakeNote{} << false
            << RecordingStatus::failed(QStringLiteral("Murvane: Note not found (HTTP 404)"));
    }
    void outcome() {
        QFETCH(FakeNote, note);
        QFETCH(bool, known);
        QFETCH(RecordingStatus, expected);
        if (known)
            m_fake->addNote(QStringLiteral("n1"), note);
        const StoredRecording recording = processing(QStringLiteral("n1"));

        m_reconciler->reconcile(*m_api, kUser, kToken);

        QTRY_COMPARE(statusOf(recording), expected);
    }

    // The note is completed and unlisted, so it would be fetched at once if a failed list request
    // were taken for an empty list. The recording must stay in processing, where a later reconcile
    // can pick it up.
    void backgroundListFailureChangesNothing() {
        m_fake->addNote(QStringLiteral("n1"),
                        FakeNote{QStringLiteral("completed"), {QStringLiteral("text")}, 0});
        m_fake->queueReply(QStringLiteral("GET"), QStringLiteral("note/background-process"),
                           FakeReply::raw("down", 503));
        const StoredRecording recording = processing(QStringLiteral("n1"));

        m_reconciler->reconcile(*m_api, kUser, kToken);

        QVERIFY(m_fake->waitForRequests(QStringLiteral("GET"),
                                        QStringLiteral("note/background-process"), 1));
        // The wait above proves that the list was requested; draining then lets the reply take
        // effect, so that the zero below is not just a check made too early.
        m_fake->drain(*m_api);
        QCOMPARE(noteFetches(QStringLiteral("n1")), 0);
        QCOMPARE(statusOf(recording), RecordingStatus::processing(QStringLiteral("n1")));
    }

    // The only recording is awaiting, so not even the background list is requested.
    void nothingProcessingAsksNothing() {
        m_store->ingest(TestSupport::testData("speech-en-11s.wav"), RecordingSource::recorded, 11.0,
                        false);
        m_reconciler->reconcile(*m_api, kUser, kToken);
        m_fake->drain(*m_api);
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // A user who signs out while a note is polled: nothing is written into whichever user's
    // recordings the store holds afterwards, and the recording is finished at the next sign-in.
    void signOutDuringTheWaitLeavesTheRecordingProcessing() {
        // 50 keeps the note listed far beyond the two polls awaited below, so the sign-out falls
        // within the wait.
        m_fake->addNote(QStringLiteral("n1"),
                        FakeNote{QStringLiteral("completed"), {QStringLiteral("text")}, 50});
        const StoredRecording recording = processing(QStringLiteral("n1"));

        m_reconciler->reconcile(*m_api, kUser, kToken);
        QVERIFY(m_fake->waitForRequests(QStringLiteral("GET"),
                                        QStringLiteral("note/background-process"), 2));
        // Set up before the sign-out so that the message cannot be logged before anyone watches
        // for it.
        TestSupport::LogWatch ended(QStringLiteral("signed out or user changed"));
        m_user.reset();
        m_store->switchUser(std::nullopt);
        QTRY_VERIFY(ended.seen()); // the wait for the note noticed and ended
        // Only after the wait has ended is the user's store opened again. The status read next is
        // then final, not one that a running poll could still change.
        m_store->switchUser(kUser);
        QCOMPARE(statusOf(recording), RecordingStatus::processing(QStringLiteral("n1")));
        QCOMPARE(noteFetches(QStringLiteral("n1")), 0);
    }
};

QTEST_GUILESS_MAIN(TestInFlightReconciler)
#include "tst_InFlightReconciler.moc"

/*
 * Runs the cloud transcription engine against a fake of the service, so that both the HTTP
 * requests it sends and the results it returns can be checked. init() starts the fake, points the
 * global API base at it and builds the client; makeEngine() hands the engine callbacks that read
 * the user and token held by the test class. Some tests take the whole path of upload, optional
 * wait for background work and reading of the note, while others call the polling step alone with
 * prepared list replies.
 */
#include "fakes/FakeMurvaneService.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "transcription/MRVCloudTranscriptionEngine.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

// Runs a coroutine to its end from ordinary test code. QCoro::waitFor() spins a nested event loop
// meanwhile, so timers started by a test still fire while the engine waits.
template <typename T> T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

QJsonObject process(const QString& noteId, const QString& status) {
    return {{QStringLiteral("noteId"), noteId}, {QStringLiteral("status"), status}};
}

} // namespace

class TestCloudTranscriptionEngine : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<QTemporaryDir> m_dir;
    // No value means signed out. The engine gets lambdas that read this member and m_token at the
    // time of the call, so a test can change either while a poll is running.
    std::optional<QString> m_user;
    std::optional<QString> m_token;

    std::unique_ptr<MRVCloudTranscriptionEngine> makeEngine() {
        auto engine = std::make_unique<MRVCloudTranscriptionEngine>(
            *m_api, [this] { return m_user; }, [this] { return m_token; });
        engine->setPollInterval(20ms);
        return engine;
    }

    // Writes count files of different length and content, so that a mixed-up chunk can be told
    // apart: chunk 0 is 1000 bytes of 'a', chunk 2 is 1002 bytes of 'c'. Returns an empty list as
    // soon as one file cannot be opened.
    QStringList chunks(int count) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("chunk-%1.m4a").arg(i));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return {};
            file.write(QByteArray(1000 + i, char('a' + i)));
            paths.append(path);
        }
        return paths;
    }

private slots:
    void init() {
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_user = QStringLiteral("user-1");
        m_token = m_fake->accessToken();
    }

    // The client goes first, while the server it talks to still exists. The override is global and
    // outlives this object, so without the last reset later code would be sent to a closed server.
    void cleanup() {
        m_api.reset();
        m_fake.reset();
        MRVEndpoints::apiBaseOverride().reset();
    }

    // A long recording in three chunks, processed in the background for two polls.
    void chunkedTranscriptionWaitsForTheBackgroundNote() {
        m_fake->setNextUpload(
            FakeNote{QStringLiteral("completed"),
                     {QStringLiteral("One."), QStringLiteral("Two."), QStringLiteral("Three.")},
                     2});
        m_fake->setKeepUploadBodies(true);
        const auto engine = makeEngine();
        QStringList notified;
        const QStringList paths = chunks(3);
        const auto result = await(engine->transcribeV2Chunked(
            paths, {900.0, 900.0, 412.5}, QStringLiteral("de"), QStringLiteral("recording"),
            [&notified](const QString& noteId) { notified.append(noteId); }, {}));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), QStringLiteral("One. Two. Three."));
        QCOMPARE(notified, QStringList{QStringLiteral("note-1")});
        // Two polls still find the note at work and the third no longer lists it, which ends the
        // wait.
        QCOMPARE(m_fake->requestCount("GET", "note/background-process"), 3);

        const RecordedRequest upload = m_fake->requests("POST", "note/process-note").at(0);
        QStringList sent;
        for (const RecordedPart& part : upload.parts) {
            if (part.name == QLatin1String("file"))
                sent.append(*part.fileName);
        }
        QCOMPARE(sent, (QStringList{"chunk-0.m4a", "chunk-1.m4a", "chunk-2.m4a"}));
        for (const RecordedPart& part : upload.parts) {
            // Two decimals each, joined by commas: 412.5 goes out as 412.50.
            if (part.name == QLatin1String("clientChunkDurations"))
                QCOMPARE(part.data, QByteArray("900.00,900.00,412.50"));
            if (part.name == QLatin1String("via"))
                QCOMPARE(part.data, QByteArray("recording"));
        }
        for (const QString& path : paths)
            QVERIFY(QFile::exists(path));
    }

    // With zero background polls the note is ready at once: the engine reads it straight away,
    // reports no note id and does not ask for the list.
    void noBackgroundMeansNoCallbackAndNoWait() {
        m_fake->setNextUpload(FakeNote{QStringLiteral("completed"), {QStringLiteral("Hi.")}, 0});
        const auto engine = makeEngine();
        bool called = false;
        const auto result = await(
            engine->transcribeV2Chunked(chunks(1), {30.0}, std::nullopt, QStringLiteral("upload"),
                                        [&called](const QString&) { called = true; }, {}));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), QStringLiteral("Hi."));
        QVERIFY(!called);
        QCOMPARE(m_fake->requestCount("GET", "note/background-process"), 0);
    }

    void refusedWithoutSignInOrToken_data() {
        QTest::addColumn<std::optional<QString>>("user");
        QTest::addColumn<std::optional<QString>>("token");
        QTest::newRow("signed out") << std::optional<QString>() << std::optional(QString("t"));
        QTest::newRow("no token") << std::optional(QString("u")) << std::optional<QString>();
        QTest::newRow("empty token") << std::optional(QString("u")) << std::optional(QString());
    }

    void refusedWithoutSignInOrToken() {
        QFETCH(std::optional<QString>, user);
        QFETCH(std::optional<QString>, token);
        m_user = user;
        m_token = token;
        const auto engine = makeEngine();
        const auto result = await(engine->transcribeV2Chunked(chunks(1), {10.0}, std::nullopt,
                                                              QStringLiteral("recording"), {}, {}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::unauthorized);
        // The check comes before the upload, so no audio is sent without a signed-in user and a
        // token.
        QVERIFY(m_fake->requests().isEmpty());
    }

    void failedNoteStatusesBecomeServerErrors_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("expected");
        // The status outweighs the text: a note with status error fails although it has text.
        // Where there is no text the status decides again: queued is an error, completed is a
        // success with an empty result.
        QTest::newRow("error") << "error" << QStringList{"ignored"}
                               << MRVCloudTranscriptionEngine::TranscriptionFailedText;
        QTest::newRow("empty, unknown status")
            << "queued" << QStringList{} << MRVCloudTranscriptionEngine::NoTranscriptText;
        QTest::newRow("empty, completed") << "completed" << QStringList{""} << QString();
    }

    void failedNoteStatusesBecomeServerErrors() {
        QFETCH(QString, status);
        QFETCH(QStringList, texts);
        QFETCH(QString, expected);
        m_fake->addNote(QStringLiteral("n1"), FakeNote{status, texts, 0});
        // The queued reply names n1 as the uploaded note and says that no background work follows,
        // so the engine reads n1 at once, with the status and texts of the row.
        m_fake->queueReply(
            "POST", "note/process-note",
            FakeReply::envelope(QJsonObject{{"noteId", "n1"}, {"processInBackground", false}}));
        const auto engine = makeEngine();
        const auto result = await(engine->transcribeV2Chunked(chunks(1), {10.0}, std::nullopt,
                                                              QStringLiteral("recording"), {}, {}));
        if (expected.isEmpty()) {
            QVERIFY(result.ok());
            QCOMPARE(result.value(), QString());
            return;
        }
        QVERIFY(!result.ok());
        // Status 0 tells a failure reported inside a note from an HTTP failure, which carries its
        // real status.
        QCOMPARE(result.error(), MRVAPIError::server(0, expected));
    }

    // The list of the first poll decides; only the first entry for the note counts.
    void pollReadsTheFirstMatchingEntry_data() {
        QTest::addColumn<QJsonArray>("list");
        QTest::addColumn<bool>("fails");
        // A note that is not listed is no longer in flight, so a list without it ends the wait
        // with success, even when another note has failed.
        QTest::newRow("empty list") << QJsonArray{} << false;
        QTest::newRow("only other notes") << QJsonArray{process("other", "error")} << false;
        QTest::newRow("error") << QJsonArray{process("n1", "error")} << true;
        QTest::newRow("first entry wins")
            << QJsonArray{process("n1", "error"), process("n1", "processing")} << true;
    }

    void pollReadsTheFirstMatchingEntry() {
        QFETCH(QJsonArray, list);
        QFETCH(bool, fails);
        m_fake->queueReply("GET", "note/background-process", FakeReply::envelope(list));
        const auto engine = makeEngine();
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QCOMPARE(m_fake->requestCount("GET", "note/background-process"), 1);
        QCOMPARE(result.ok(), !fails);
        if (fails)
            QCOMPARE(result.error(),
                     MRVAPIError::server(0, QStringLiteral("Background transcription failed.")));
    }

    // Case matters: ERROR is not the error status and counts as still running, just like
    // transcribing. After the two queued replies the fake answers with its own list, which does
    // not hold n1, so the third request ends the wait.
    void pollGoesOnForAnyOtherStatus() {
        m_fake->queueReply("GET", "note/background-process",
                           FakeReply::envelope(QJsonArray{process("n1", "ERROR")}));
        m_fake->queueReply("GET", "note/background-process",
                           FakeReply::envelope(QJsonArray{process("n1", "transcribing")}));
        const auto engine = makeEngine();
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QVERIFY(result.ok());
        QCOMPARE(m_fake->requestCount("GET", "note/background-process"), 3);
    }

    void pollRereadsTheTokenAndStopsOnSignOut() {
        m_fake->addNote(QStringLiteral("n1"), FakeNote{QStringLiteral("completed"), {}, 100});
        const auto engine = makeEngine();
        // Changed after the engine exists: a token captured at construction would show up in the
        // authorization headers checked below.
        m_fake->setAccessToken(QStringLiteral("rotated"));
        m_token = QStringLiteral("rotated");
        QTimer::singleShot(150ms, this, [this] { m_user.reset(); });
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::unauthorized);
        const auto polls = m_fake->requests("GET", "note/background-process");
        QVERIFY(!polls.isEmpty());
        for (const RecordedRequest& poll : polls)
            QCOMPARE(poll.header("authorization"), QByteArray("Bearer rotated"));
    }

    // A switch from user-1 to user-2 leaves somebody signed in, yet the poll ends as unauthorized.
    // It is not enough that a user exists; it has to be the one for whom the wait began.
    void pollStopsWhenAnotherUserSignsIn() {
        m_fake->addNote(QStringLiteral("n1"), FakeNote{QStringLiteral("completed"), {}, 100});
        const auto engine = makeEngine();
        QTimer::singleShot(100ms, this, [this] { m_user = QStringLiteral("user-2"); });
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::unauthorized);
    }

    void pollGivesUpAtItsLimit() {
        m_fake->addNote(QStringLiteral("n1"), FakeNote{QStringLiteral("completed"), {}, 1000});
        const auto engine = makeEngine();
        // A thousand polls of 20 ms would take at least 20 seconds, so the limit of 200 ms is what
        // ends the wait.
        engine->setPollLimit(200ms);
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(),
                 MRVAPIError::server(0, MRVCloudTranscriptionEngine::PollLimitText));
    }

    void cancellationDuringTheWaitSendsNoFurtherRequest() {
        m_fake->setNextUpload(FakeNote{QStringLiteral("completed"), {}, 1000});
        const auto engine = makeEngine();
        // Much longer than the 100 ms until the cancellation, which therefore falls inside the
        // first wait. Copies of the token share one state: cancelling the copy in the timer stops
        // the engine that was given another.
        engine->setPollInterval(10s);
        CancellationToken cancel;
        QString noteId;
        const auto result = await(engine->transcribeV2Chunked(
            chunks(2), {900.0, 900.0}, std::nullopt, QStringLiteral("recording"),
            [&noteId, cancel](const QString& id) {
                noteId = id;
                QTimer::singleShot(100ms, [cancel] { cancel.cancel(); });
            },
            cancel));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::cancelled);
        QCOMPARE(noteId, QStringLiteral("note-1"));
        // The first poll comes only after a full interval, and a cancelled wait neither polls nor
        // reads the note.
        QCOMPARE(m_fake->requestCount("GET", "note/background-process"), 0);
        QCOMPARE(m_fake->requests("GET", "note/note-1").size(), 0);
    }

    void aFailedListRequestEndsTheWait() {
        // The error reports the HTTP status whatever the body holds. A second try would get the
        // fake's own list without n1 and succeed, so the failure also shows that the poll does not
        // repeat a failed request.
        m_fake->queueReply("GET", "note/background-process", FakeReply::raw("oops", 500));
        const auto engine = makeEngine();
        const auto result = await(engine->pollUntilNoLongerInFlight(QStringLiteral("n1"), {}));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::server);
        QCOMPARE(result.error().status(), 500);
    }
};

QTEST_GUILESS_MAIN(TestCloudTranscriptionEngine)
#include "tst_CloudTranscriptionEngine.moc"

/*
 * Runs MurvaneAPI against a local fake server and checks both directions: the bytes of the
 * requests, and the value or MRVAPIError made from the replies. The usual path is init(), which
 * points the global base address at a new fake and builds the client, then a test that queues
 * replies or sets state on the fake, awaits a call and reads the recorded requests. Tests of
 * expired tokens also install a refresher, which the client turns to after a 401. The base address
 * is shared by the whole process, so cleanup() clears it after each test.
 */
#include "fakes/FakeMurvaneService.h"
#include "fakes/FakeTokenRefresher.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"
#include "service/V2Me.h"

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

// The fake accepts this token until a test calls expireAccessToken(); from then on it is answered
// with a 401.
const QString Token = QStringLiteral("access-token");

// Runs an event loop until the task ends, so sockets and timers are served while the test function
// waits. It takes an rvalue: a call can be passed in directly, but a task kept in a variable has
// to be moved in.
template <typename T> T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

QJsonObject promptJson(int n) {
    return {{QStringLiteral("_id"), QStringLiteral("p%1").arg(n)},
            {QStringLiteral("title"), QStringLiteral("Prompt %1").arg(n)},
            {QStringLiteral("isFavourite"), false},
            {QStringLiteral("isCustom"), false}};
}

// Builds one page of the list with prompts numbered from the given start. The total, page and
// limit members stay the same whatever is asked: page(100, 2, true) holds p100 and p101 and still
// says page 1 of 5000 prompts. Paging tests built on it therefore exercise hasMore and the
// prompts, not these numbers.
QJsonObject page(int from, int count, bool hasMore) {
    QJsonArray prompts;
    for (int n = from; n < from + count; ++n)
        prompts.append(promptJson(n));
    return {{QStringLiteral("prompts"), prompts},
            {QStringLiteral("total"), 5000},
            {QStringLiteral("page"), 1},
            {QStringLiteral("limit"), 100},
            {QStringLiteral("hasMore"), hasMore}};
}

// The size of a form as the upload must send it: text parts, file parts, closing delimiter.
qint64 expectedFormSize(const QByteArray& boundary,
                        const QList<std::pair<QString, QString>>& fields,
                        const QList<std::tuple<QString, QString, qint64>>& files) {
    qint64 size = 0;
    // Each header is rebuilt just to take its length. Beside the boundary, the field via=recording
    // adds 61 bytes: 4 for the dashes and line break, 38 up to the opening quote, 3 for the name,
    // 5 to the end of the header, 9 for the value and 2 for the line break after it.
    for (const auto& [name, value] : fields)
        size += QByteArray("--" + boundary + "\r\nContent-Disposition: form-data; name=\"" +
                           name.toUtf8() + "\"\r\n\r\n" + value.toUtf8() + "\r\n")
                    .size();
    // File contents are counted from the given size and not read. The 2 is the line break that
    // follows the bytes of a file and belongs to the next delimiter, not to the data.
    for (const auto& [fileName, mime, bytes] : files)
        size += QByteArray("--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" +
                           fileName.toUtf8() + "\"\r\nContent-Type: " + mime.toUtf8() + "\r\n\r\n")
                    .size() +
                bytes + 2;
    // The closing delimiter is two dashes, the boundary, two more dashes and a line break, which
    // makes 6 bytes beside the boundary. It comes once, however many parts there are.
    return size + boundary.size() + 6;
}

} // namespace

// QTest uses one object for all test functions and calls init() and cleanup() around each function
// and each data row. The fake, the client and the folder are therefore new every time, while the
// refresher exists just in tests that install one.
class TestMurvaneAPI : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeMurvaneService> m_fake;
    std::unique_ptr<MurvaneAPI> m_api;
    std::unique_ptr<FakeTokenRefresher> m_refresher;
    // Not dropped in cleanup(): the next init() replaces it, and the old folder is then removed
    // from the disk with its files.
    std::unique_ptr<QTemporaryDir> m_dir;

    // Returns an empty path when the file cannot be opened or is written short. On success the
    // QFile is closed as it goes out of scope, so the content is flushed before the caller hands
    // the path to an upload.
    QString writeFile(const QString& name, const QByteArray& content) {
        const QString path = m_dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return {};
        return path;
    }

    // Needs the fake and the client from init(). The refresher refers back to the client, and the
    // client gets a plain pointer to the refresher, so ownership stays here and neither may be
    // used once the other is gone.
    void installRefresher() {
        m_refresher = std::make_unique<FakeTokenRefresher>(*m_api, m_fake->refreshToken());
        m_api->setTokenRefresher(m_refresher.get());
    }

    // Expects the boundary to be the last parameter and unquoted, as everything behind the 9
    // characters of "boundary=" is returned. A header without it would give a meaningless rest
    // instead of an empty value.
    QByteArray boundaryOf(const RecordedRequest& request) {
        const QByteArray type = request.header("content-type");
        return type.mid(type.indexOf("boundary=") + 9);
    }

private slots:
    void init() {
        m_fake = std::make_unique<FakeMurvaneService>();
        QVERIFY(m_fake->start());
        // The fake must be running first, as its address is known only then.
        MRVEndpoints::apiBaseOverride() = m_fake->baseUrl();
        m_api = std::make_unique<MurvaneAPI>();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup() {
        // The client goes first, while the refresher it points to and the server it talks to still
        // exist.
        m_api.reset();
        m_refresher.reset();
        m_fake.reset();
        // The override outlives this object's members, so it would otherwise keep pointing at the
        // port of a server that is gone.
        MRVEndpoints::apiBaseOverride().reset();
    }

    // --- request shapes ---------------------------------------------------------------------

    void getRequestsCarryTheServiceHeaders() {
        m_fake->addNote(QStringLiteral("n1"), FakeNote{});
        const auto note = await(m_api->getNote(Token, QStringLiteral("n1")));
        QVERIFY(note.ok());
        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.method, QStringLiteral("GET"));
        QCOMPARE(request.path, QStringLiteral("/v2/note/n1"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-token"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("platform"), QByteArray("macos"));
        // A GET has no body, so it must not announce a type for one.
        QVERIFY(!request.hasHeader("content-type"));
    }

    void noteIdIsAppendedAsAnEscapedPathComponent() {
        // Unescaped, the question mark would start a query and the hash a fragment, and the
        // service would see the note id "a b" alone. The raw target is compared because a decoded
        // path would not show the escapes. The outcome of the call does not matter here.
        await(m_api->getNote(Token, QStringLiteral("a b?c#d")));
        QCOMPARE(m_fake->requests().constFirst().target, QByteArray("/v2/note/a%20b%3Fc%23d"));
    }

    void jsonBodies_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<QJsonObject>("expected");
        // An invalid QVariant stands for a language that was not given, which is different from an
        // empty string. The rows need both: refine leaves out either one, while apply leaves out
        // the missing language but sends the empty one.
        const QVariant none;
        QTest::newRow("refine with language")
            << "refine" << QVariant(QStringLiteral("de"))
            << QJsonObject{{"transcript", "hallo"}, {"language", "de"}};
        QTest::newRow("refine, empty language sends none")
            << "refine" << QVariant(QString("")) << QJsonObject{{"transcript", "hallo"}};
        QTest::newRow("refine, no language")
            << "refine" << none << QJsonObject{{"transcript", "hallo"}};
        QTest::newRow("apply, empty language is sent")
            << "apply" << QVariant(QString(""))
            << QJsonObject{{"promptId", "p1"}, {"text", "hallo"}, {"language", ""}};
        QTest::newRow("apply, no language")
            << "apply" << none << QJsonObject{{"promptId", "p1"}, {"text", "hallo"}};
    }

    void jsonBodies() {
        QFETCH(QString, endpoint);
        QFETCH(QVariant, language);
        QFETCH(QJsonObject, expected);
        // Turns the column back into the optional that the API takes: an invalid variant becomes
        // nullopt, and an empty string stays a value.
        const std::optional<QString> lang =
            language.isValid() ? std::optional(language.toString()) : std::nullopt;
        const QString text = QStringLiteral("hallo");
        if (endpoint == QLatin1String("refine"))
            QVERIFY(await(m_api->refineTranscript(Token, text, lang)).ok());
        else
            QVERIFY(await(m_api->applyPrompt(Token, QStringLiteral("p1"), text, lang)).ok());
        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.method, QStringLiteral("POST"));
        QCOMPARE(request.path, endpoint == QLatin1String("refine")
                                   ? QStringLiteral("/v2/transcript/refine")
                                   : QStringLiteral("/v2/prompt/apply"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.json(), expected);
        // Works as a test for compact JSON because none of the values in the rows contains a
        // space.
        QVERIFY(!request.body.contains(' ')); // compact
    }

    // --- text endpoints ---------------------------------------------------------------------

    void refineResults_data() {
        QTest::addColumn<QString>("served");
        QTest::addColumn<QString>("expected");
        QTest::newRow("trimmed") << "\n  Clean text. \t"
                                 << "Clean text.";
        // When the service returns nothing but white space, the caller gets its own input back.
        // The expected text keeps its outer blanks, so trimming applies to the service's text and
        // not to this fallback.
        QTest::newRow("empty keeps input") << ""
                                           << " raw input ";
        QTest::newRow("blank keeps input") << " \n "
                                           << " raw input ";
    }

    void refineResults() {
        QFETCH(QString, served);
        QFETCH(QString, expected);
        m_fake->setRefineResult(served);
        const auto refined =
            await(m_api->refineTranscript(Token, QStringLiteral(" raw input "), std::nullopt));
        QVERIFY(refined.ok());
        QCOMPARE(refined.value(), expected);
    }

    void refineReplyNeedsABooleanStatus_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        // The type of "s" is checked, not its value: false still yields the transcript, but a
        // missing or non-boolean "s" makes the reply unreadable.
        QTest::newRow("s false still succeeds")
            << QByteArray(R"({"s":false,"d":{"transcript":"x"}})") << true;
        QTest::newRow("no s") << QByteArray(R"({"d":{"transcript":"x"}})") << false;
        QTest::newRow("s not boolean")
            << QByteArray(R"({"s":"yes","d":{"transcript":"x"}})") << false;
        QTest::newRow("transcript not a string")
            << QByteArray(R"({"s":true,"d":{"transcript":1}})") << false;
    }

    void refineReplyNeedsABooleanStatus() {
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        m_fake->queueReply("POST", "transcript/refine", FakeReply::raw(body, 200));
        const auto refined = await(m_api->refineTranscript(Token, QStringLiteral("in"), {}));
        QCOMPARE(refined.ok(), ok);
        // The message quotes the received body, so a reply in an unexpected shape can be
        // recognised from the error text alone.
        if (!ok)
            QCOMPARE(refined.error().message(),
                     QStringLiteral("Couldn't read the Murvane response (body=") +
                         QString::fromUtf8(body) + QStringLiteral(")."));
    }

    void applyReturnsTheResultUnchanged() {
        // Unlike refine, apply neither trims nor falls back to the input: an empty result stays
        // empty, and the blanks and line break of the second result survive.
        m_fake->setApplyResult(QString());
        const auto empty = await(m_api->applyPrompt(Token, "p", "text", std::nullopt));
        QVERIFY(empty.ok());
        QCOMPARE(empty.value(), QString());
        m_fake->setApplyResult(QStringLiteral("  Dear team,\n"));
        QCOMPARE(await(m_api->applyPrompt(Token, "p", "text", std::nullopt)).value(),
                 QStringLiteral("  Dear team,\n"));
    }

    void updateConfigSendsTheFields() {
        const QJsonObject fields{{"refineTranscript", true},
                                 {"favouritePrompts", QJsonArray{"a", "b"}}};
        QVERIFY(await(m_api->updateConfig(Token, fields)).ok());
        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.method, QStringLiteral("PUT"));
        QCOMPARE(request.path, QStringLiteral("/v2/user/config"));
        QCOMPARE(request.header("content-type"), QByteArray("application/json"));
        QCOMPARE(request.json(), fields);
        // The fake has stored the same fields, so the request was accepted and not just well
        // formed.
        QCOMPARE(m_fake->userConfig(), fields);
    }

    void updateConfigStatuses_data() {
        QTest::addColumn<int>("status");
        // An empty error means that the call succeeds. The body is empty in every row, so the
        // outcome rests on the status: 200 and 204 pass, 304 does not.
        QTest::addColumn<QString>("error");
        QTest::newRow("204 empty body") << 204 << QString();
        QTest::newRow("200 non-JSON body") << 200 << QString();
        QTest::newRow("304 is no success") << 304 << "Murvane returned HTTP 304.";
        QTest::newRow("500") << 500 << "Murvane returned HTTP 500.";
    }

    void updateConfigStatuses() {
        QFETCH(int, status);
        QFETCH(QString, error);
        m_fake->queueReply("PUT", "user/config", FakeReply::raw({}, status));
        const auto result = await(m_api->updateConfig(Token, {{"refineTranscript", false}}));
        QCOMPARE(result.ok(), error.isEmpty());
        if (!error.isEmpty())
            QCOMPARE(result.error().message(), error);
    }

    // --- errors -----------------------------------------------------------------------------

    void serverErrorsReadTheServiceMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The text is looked for in "message", then in "error.message", then in a plain "error"
        // string. Failing these, the trimmed body itself is shown, and a body that is blank or not
        // text leaves just the status.
        QTest::addColumn<QString>("message");
        QTest::newRow("message member") << 503 << QByteArray(R"({"message":"Down for upkeep"})")
                                        << "Murvane: Down for upkeep (HTTP 503)";
        QTest::newRow("error.message") << 400 << QByteArray(R"({"error":{"message":"Bad id"}})")
                                       << "Murvane: Bad id (HTTP 400)";
        QTest::newRow("error string")
            << 400 << QByteArray(R"({"error":"Bad id"})") << "Murvane: Bad id (HTTP 400)";
        // An empty message counts as none, so the whole JSON is shown, without the blanks around
        // it.
        QTest::newRow("empty message, whole JSON")
            << 400 << QByteArray(R"(  {"message":""} )") << R"(Murvane: {"message":""} (HTTP 400))";
        // Raw body text is shortened for display: of 200 characters, 117 remain and an ellipsis
        // follows. The next row shows that a message taken out of JSON is not cut.
        QTest::newRow("long text cut")
            << 500 << QByteArray(200, 'x') << "Murvane: " + QString(117, 'x') + "… (HTTP 500)";
        QTest::newRow("long JSON message kept")
            << 500 << ("{\"message\":\"" + QByteArray(200, 'y') + "\"}")
            << "Murvane: " + QString(200, 'y') + " (HTTP 500)";
        QTest::newRow("blank body") << 502 << QByteArray(" \n ") << "Murvane returned HTTP 502.";
        // The length is passed because the literal contains a zero byte, at which a plain C string
        // would end.
        QTest::newRow("binary body")
            << 502 << QByteArray("\xff\xfe\x00\x01", 4) << "Murvane returned HTTP 502.";
        QTest::newRow("not found") << 404 << QByteArray(R"({"message":"Note not found"})")
                                   << "Murvane: Note not found (HTTP 404)";
    }

    void serverErrorsReadTheServiceMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_fake->queueReply("GET", "note/n1", FakeReply::raw(body, status));
        const auto note = await(m_api->getNote(Token, QStringLiteral("n1")));
        QVERIFY(!note.ok());
        // The kind and the status are checked beside the text, as callers can tell errors apart by
        // them without parsing the message.
        QCOMPARE(note.error().kind(), MRVAPIError::Kind::server);
        QCOMPARE(note.error().status(), status);
        QCOMPARE(note.error().message(), message);
    }

    void badRepliesAreDecodingErrors_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("detail");
        // Six megabytes of digits between brackets, so that a very large reply is seen to end in
        // the same error, with just its start quoted.
        const QByteArray huge = "[" + QByteArray(6 * 1024 * 1024, '7') + "]";
        const struct {
            const char* name;
            QByteArray body;
        } bodies[] = {
            {"not JSON", "<html>oops</html>"},
            {"empty", ""},
            {"no d", R"({"data":{}})"},
            {"d null", R"({"d":null})"},
            {"binary", QByteArray("\x00\xff\x10", 3)},
            {"huge", huge},
        };
        // Crosses 5 endpoints with 6 bodies for 30 rows, each named after both, such as "me
        // empty". All five share one rule: a 200 reply that does not have the expected shape is a
        // decoding error.
        for (const char* endpoint : {"getNote", "background", "prompts", "me", "upload"}) {
            for (const auto& bad : bodies) {
                // The detail quotes at most the first 300 bytes. For the huge body that is the
                // bracket and 299 digits. The binary body is told apart by its leading zero byte
                // and is named instead of quoted.
                const QString detail = bad.body.startsWith('\0')
                                           ? QStringLiteral("body=<binary>")
                                           : "body=" + QString::fromUtf8(bad.body.left(300));
                QTest::addRow("%s %s", endpoint, bad.name) << endpoint << bad.body << detail;
            }
        }
        // In this and the next two rows the envelope is right but a member inside it is missing or
        // has the wrong type. One bad entry makes the whole reply unreadable; it is not skipped.
        QTest::newRow("getNote recording without text")
            << "getNote" << QByteArray(R"({"d":{"transcriptStatus":"done","recordings":[{}]}})")
            << R"(body={"d":{"transcriptStatus":"done","recordings":[{}]}})";
        QTest::newRow("background status null")
            << "background" << QByteArray(R"({"d":[{"noteId":"a","status":null}]})")
            << R"(body={"d":[{"noteId":"a","status":null}]})";
        QTest::newRow("upload flag not boolean")
            << "upload" << QByteArray(R"({"d":{"noteId":"a","processInBackground":"no"}})")
            << R"(body={"d":{"noteId":"a","processInBackground":"no"}})";
    }

    void badRepliesAreDecodingErrors() {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        QFETCH(QString, detail);
        const FakeReply reply = FakeReply::raw(body, 200, "application/json");
        // Just a starting value; each branch below replaces it with the error of its own call.
        MRVAPIError error = MRVAPIError::invalidResponse();
        if (endpoint == QLatin1String("getNote")) {
            m_fake->queueReply("GET", "note/n1", reply);
            error = await(m_api->getNote(Token, "n1")).error();
        } else if (endpoint == QLatin1String("background")) {
            m_fake->queueReply("GET", "note/background-process", reply);
            error = await(m_api->getBackgroundProcesses(Token)).error();
        } else if (endpoint == QLatin1String("prompts")) {
            // getAllPrompts asks for page 1 first, so the queued reply is the first thing it reads
            // and the whole call fails on it.
            m_fake->queueReply("GET", "prompt/list", reply);
            error = await(m_api->getAllPrompts(Token, {})).error();
        } else if (endpoint == QLatin1String("me")) {
            m_fake->queueReply("GET", "user/me", reply);
            error = await(m_api->getEnvelope<V2Me>(Token, "user/me")).error();
        } else {
            m_fake->queueReply("POST", "note/process-note", reply);
            const QString file = writeFile("a.m4a", "audio");
            error = await(m_api->processNoteV2(Token, file, {}, "recording", false)).error();
        }
        // The kind separates a reply that came but made no sense from a refusal by the server and
        // from a failed connection.
        QCOMPARE(error.kind(), MRVAPIError::Kind::decoding);
        QCOMPARE(error.detail(), detail);
        QCOMPARE(error.message(), "Couldn't read the Murvane response (" + detail + ").");
    }

    void transportFailureIsANetworkError() {
        // The port is read while the fake still runs. After stop() nothing listens there, so the
        // connection is refused at once and the test does not have to wait for a timeout.
        const quint16 closedPort = m_fake->port();
        m_fake->stop();
        MRVEndpoints::apiBaseOverride() =
            QUrl(QStringLiteral("http://127.0.0.1:%1/v2").arg(closedPort));
        const auto result = await(m_api->getBackgroundProcesses(Token));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::network);
        QVERIFY(result.error().message().startsWith(QStringLiteral("Couldn't reach Murvane: ")));
    }

    void theTokenNeverFollowsARedirectToAnotherOrigin() {
        // A second server on another port is another origin. Had the redirect been followed, the
        // request would be in its list, and the bearer token could have gone with it.
        FakeMurvaneService elsewhere;
        QVERIFY(elsewhere.start());
        FakeReply redirect = FakeReply::raw({}, 302);
        redirect.headers.append(
            {"Location", elsewhere.baseUrl().toString().toUtf8() + "/note/background-process"});
        m_fake->queueReply("GET", "note/background-process", redirect);
        const auto result = await(m_api->getBackgroundProcesses(Token));
        QVERIFY(!result.ok());
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // --- token refresh on 401 ---------------------------------------------------------------

    void a401WithoutRefresherIsUnauthorizedAfterOneRequest() {
        m_fake->expireAccessToken();
        const auto result = await(m_api->getBackgroundProcesses(Token));
        // With nobody to ask for a new token, the 401 becomes the result directly, and the request
        // is not tried again.
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::unauthorized);
        QCOMPARE(result.error().message(),
                 QStringLiteral("Your sign-in expired. Please sign in again."));
        QCOMPARE(m_fake->requests().size(), 1);
    }

    void a401IsRefreshedOnceAndRepeatedOnce() {
        installRefresher();
        m_fake->expireAccessToken();
        const auto result = await(m_api->getBackgroundProcesses(Token));
        QVERIFY(result.ok());
        const auto attempts = m_fake->requests("GET", "note/background-process");
        QCOMPARE(attempts.size(), 2);
        // The second attempt carries the token that the fake issued during the refresh, not the
        // one the caller passed in.
        QCOMPARE(attempts[1].header("authorization"), "Bearer " + m_fake->accessToken().toUtf8());
        // The refresher is told which token was refused, and it is called once.
        QCOMPARE(m_refresher->rejectedTokens(), QStringList{Token});
        const RecordedRequest refresh = m_fake->requests("POST", "auth/refresh").constFirst();
        // The refresh proves itself by the refresh token in its body; the expired access token
        // must not be sent along.
        QVERIFY(!refresh.hasHeader("authorization"));
        QCOMPARE(refresh.json(), QJsonObject({{"refreshToken", "refresh-token"}}));
        QCOMPARE(refresh.header("platform"), QByteArray("macos"));
    }

    void aSecond401IsNotRefreshedAgain() {
        installRefresher();
        // Two queued refusals answer the first attempt and its repeat. The refresh between them
        // works, so just the rule of one repeat per call ends the exchange: 2 requests, 1 refresh,
        // then unauthorized.
        m_fake->queueReply("GET", "user/me", FakeReply::raw("{}", 401));
        m_fake->queueReply("GET", "user/me", FakeReply::raw("{}", 401));
        const auto result = await(m_api->getEnvelope<V2Me>(Token, "user/me"));
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::unauthorized);
        QCOMPARE(m_fake->requestCount("GET", "user/me"), 2);
        QCOMPARE(m_refresher->calls(), 1);
    }

    void refreshFailures_data() {
        QTest::addColumn<int>("refreshStatus");
        QTest::addColumn<QString>("message");
        // A 401 or 403 from the refresh means that the sign-in is over, so the service's own
        // message gives way to the request to sign in again. Any other failure says nothing about
        // the sign-in and is reported as it is.
        QTest::newRow("refused 401") << 401 << "Your sign-in expired. Please sign in again.";
        QTest::newRow("refused 403") << 403 << "Your sign-in expired. Please sign in again.";
        QTest::newRow("server failure passes through")
            << 500 << "Murvane: Refresh store down (HTTP 500)";
    }

    void refreshFailures() {
        QFETCH(int, refreshStatus);
        QFETCH(QString, message);
        installRefresher();
        m_fake->expireAccessToken();
        m_fake->queueReply(
            "POST", "auth/refresh",
            FakeReply::json(QJsonObject{{"message", "Refresh store down"}}, refreshStatus));
        const auto result = await(m_api->getEnvelope<V2Me>(Token, "user/me"));
        QCOMPARE(result.error().message(), message);
        // Without a new token there is nothing to repeat the request with, so it stays at one
        // attempt.
        QCOMPARE(m_fake->requestCount("GET", "user/me"), 1);
        QCOMPARE(m_fake->requestCount("POST", "auth/refresh"), 1);
    }

    void aNetworkFailureOfTheRefreshPassesThrough() {
        installRefresher();
        // The scripted result takes the place of a real refresh. A lost connection must stay a
        // network error here, as reporting it as unauthorized would tell a user to sign in again
        // for no reason.
        m_refresher->setScriptedResult(MRVAPIError::network(QStringLiteral("Host unreachable")));
        m_fake->expireAccessToken();
        const auto result = await(m_api->getNote(Token, "n1"));
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::network);
        QCOMPARE(result.error().message(),
                 QStringLiteral("Couldn't reach Murvane: Host unreachable"));
    }

    void threeConcurrent401sShareOneRefresh() {
        installRefresher();
        m_fake->expireAccessToken();
        // The delay keeps the first refresh open long enough for the other two 401 replies to
        // arrive while it is still running.
        m_fake->setDelay("POST", "auth/refresh", 200ms);
        // The three calls are started before the first is awaited. QCoro tasks run as soon as they
        // are created, so all of them are under way together.
        auto first = m_api->getBackgroundProcesses(Token);
        auto second = m_api->getEnvelope<V2Me>(Token, "user/me");
        auto third = m_api->getPromptCategories(Token);
        QVERIFY(await(std::move(first)).ok());
        QVERIFY(await(std::move(second)).ok());
        QVERIFY(await(std::move(third)).ok());
        QCOMPARE(m_refresher->calls(), 1);
        QCOMPARE(m_fake->requestCount("POST", "auth/refresh"), 1);
        const QByteArray fresh = "Bearer " + m_fake->accessToken().toUtf8();
        for (const char* path : {"note/background-process", "user/me", "prompt/categories"}) {
            const auto attempts = m_fake->requests("GET", path);
            // Each path is asked twice, once with the old token and once with the new one. With
            // the single refresh that makes 7 requests instead of the 9 that separate refreshes
            // would take.
            QCOMPARE(attempts.size(), 2);
            QCOMPARE(attempts[1].header("authorization"), fresh);
        }
    }

    void refreshTokenReplies_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // empty: success with the pair a / b
        // Names the expected shape but not the received body, which could contain tokens.
        const QString shape = "Couldn't read the Murvane response (auth/refresh body wasn't "
                              "{ token, refreshToken }).";
        QTest::newRow("pair") << 200 << QByteArray(R"({"token":"a","refreshToken":"b"})")
                              << QString();
        // Unknown members are ignored, so the service may add some without breaking the refresh.
        QTest::newRow("extra members")
            << 200 << QByteArray(R"({"token":"a","refreshToken":"b","x":1})") << QString();
        // The pair has to be at the top level. The "d" envelope of the other endpoints is not
        // unwrapped for this one.
        QTest::newRow("wrapped in d")
            << 200 << QByteArray(R"({"d":{"token":"a","refreshToken":"b"}})") << shape;
        QTest::newRow("missing refresh token") << 200 << QByteArray(R"({"token":"a"})") << shape;
        QTest::newRow("number token")
            << 200 << QByteArray(R"({"token":1,"refreshToken":"b"})") << shape;
        QTest::newRow("not JSON") << 200 << QByteArray("nope") << shape;
        QTest::newRow("401") << 401 << QByteArray()
                             << "Your sign-in expired. Please sign in again.";
        QTest::newRow("403") << 403 << QByteArray()
                             << "Your sign-in expired. Please sign in again.";
        QTest::newRow("500") << 500 << QByteArray("busy") << "Murvane: busy (HTTP 500)";
    }

    void refreshTokenReplies() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // Installed to show that it stays idle: if a 401 on the refresh itself called the
        // refresher, the refresh would call itself.
        installRefresher();
        m_fake->queueReply("POST", "auth/refresh", FakeReply::raw(body, status));
        const auto pair = await(m_api->refreshToken(QStringLiteral("refresh-token")));
        QCOMPARE(m_fake->requests().size(), 1); // never refreshed or repeated
        QCOMPARE(m_refresher->calls(), 0);
        if (message.isEmpty()) {
            QVERIFY(pair.ok());
            QCOMPARE(pair.value(), (TokenPair{"a", "b"}));
        } else {
            QCOMPARE(pair.error().message(), message);
        }
    }

    void logsHoldNoSecretsAtInfoLevel() {
        // A Qt message handler is a plain function pointer, so the lambda cannot capture anything;
        // a static list is the way to reach the lines from inside it.
        static QStringList lines;
        lines.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                // Debug lines are left out, so the rule tested here covers info level and above.
                if (type != QtDebugMsg)
                    lines.append(m);
            });
        installRefresher();
        m_fake->expireAccessToken();
        m_fake->setRefineResult(QStringLiteral("secret transcript"));
        QVERIFY(await(m_api->getEnvelope<V2Me>(Token, "user/me")).ok());
        QVERIFY(await(m_api->refineTranscript(m_fake->accessToken(), "my words", {})).ok());
        // The former handler is put back before the lines are checked, so that the checks report
        // through the usual output.
        qInstallMessageHandler(previous);
        const QString all = lines.join('\n');
        // This line has to be there: it shows that the capture worked and that a refresh took
        // place. Against an empty log the checks below would pass without testing anything.
        QVERIFY(all.contains(QStringLiteral("↻ retrying GET /v2/user/me with refreshed token")));
        for (const QString& secret :
             {Token, m_fake->accessToken(), m_fake->refreshToken(), QStringLiteral("refresh-token"),
              QStringLiteral("test@example.com"), QStringLiteral("secret transcript"),
              QStringLiteral("my words")})
            QVERIFY2(!all.contains(secret), qPrintable(secret));
    }

    // --- uploads ----------------------------------------------------------------------------

    void singleUploadForm_data() {
        QTest::addColumn<QVariant>("language");
        QTest::addColumn<bool>("preConverted");
        // Names and values belong together by index, in the order in which the form must send
        // them. The file part comes after them and is not listed.
        QTest::addColumn<QStringList>("fieldNames");
        QTest::addColumn<QStringList>("fieldValues");
        QTest::newRow("language, not pre-converted")
            << QVariant(QStringLiteral("en")) << false << QStringList{"transcriptLanguage", "via"}
            << QStringList{"en", "recording"};
        // Exactly "auto" means that no language is sent, and so does an empty or a missing one.
        // The comparison minds the case: "Auto", in the last row, goes out as a language.
        QTest::newRow("auto sends no language")
            << QVariant(QStringLiteral("auto")) << true << QStringList{"preConverted", "via"}
            << QStringList{"true", "recording"};
        QTest::newRow("empty language")
            << QVariant(QString("")) << false << QStringList{"via"} << QStringList{"recording"};
        QTest::newRow("no language")
            << QVariant() << false << QStringList{"via"} << QStringList{"recording"};
        QTest::newRow("Auto is a language")
            << QVariant(QStringLiteral("Auto")) << false << QStringList{"transcriptLanguage", "via"}
            << QStringList{"Auto", "recording"};
    }

    void singleUploadForm() {
        QFETCH(QVariant, language);
        QFETCH(bool, preConverted);
        QFETCH(QStringList, fieldNames);
        QFETCH(QStringList, fieldValues);
        const QByteArray audio = QByteArray("\x00\x01\r\n--fake--\r\n", 16).repeated(1000);
        const QString path = writeFile(QStringLiteral("clip.M4A"), audio);
        const std::optional<QString> lang =
            language.isValid() ? std::optional(language.toString()) : std::nullopt;
        const auto result = await(
            m_api->processNoteV2(Token, path, lang, QStringLiteral("recording"), preConverted));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), (ProcessNoteResult{"note-1", false}));

        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.path, QStringLiteral("/v2/note/process-note"));
        QCOMPARE(request.header("authorization"), QByteArray("Bearer access-token"));
        QCOMPARE(request.header("platform"), QByteArray("macos"));
        // The boundary is random, so its form is checked first and the value found is then used to
        // work out the expected size.
        const QByteArray boundary = boundaryOf(request);
        QVERIFY(QRegularExpression("^mrv-boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                   "[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(boundary))
                    .hasMatch());
        QCOMPARE(request.header("content-type"), "multipart/form-data; boundary=" + boundary);
        // One part more than there are fields: the file.
        QCOMPARE(request.parts.size(), fieldNames.size() + 1);
        QList<std::pair<QString, QString>> fields;
        for (qsizetype i = 0; i < fieldNames.size(); ++i) {
            QCOMPARE(request.parts[i].name, fieldNames[i]);
            QCOMPARE(request.parts[i].data, fieldValues[i].toUtf8());
            // A file name on a text field would make a server treat it as an upload.
            QVERIFY(!request.parts[i].fileName);
            fields.append({fieldNames[i], fieldValues[i]});
        }
        const RecordedPart& file = request.parts.constLast();
        QCOMPARE(file.name, QStringLiteral("file"));
        QCOMPARE(file.fileName, QStringLiteral("clip.M4A"));
        // The type follows from the extension regardless of case, as the file is called clip.M4A,
        // while the name itself is sent unchanged.
        QCOMPARE(file.contentType, QByteArray("audio/mp4"));
        QCOMPARE(file.data, audio);
        // Parsed parts would not show stray bytes between or after them. The total length does, as
        // it must match the computed form to the byte.
        QCOMPARE(request.bodySize,
                 expectedFormSize(boundary, fields, {{"clip.M4A", "audio/mp4", audio.size()}}));
    }

    void eachUploadHasItsOwnBoundary() {
        const QString path = writeFile(QStringLiteral("a.wav"), "RIFF");
        QVERIFY(await(m_api->processNoteV2(Token, path, {}, "upload", false)).ok());
        QVERIFY(await(m_api->processNoteV2(Token, path, {}, "upload", false)).ok());
        const auto uploads = m_fake->requests("POST", "note/process-note");
        // Two separate calls must differ, even for the same file. The repeat of one call after a
        // 401 is the opposite case and keeps its boundary.
        QVERIFY(boundaryOf(uploads[0]) != boundaryOf(uploads[1]));
        QCOMPARE(uploads[0].parts.constLast().contentType, QByteArray("audio/wav"));
    }

    void quotesInFileNamesCannotBreakThePartHeader() {
        const QString path = writeFile(QStringLiteral("say \"hi\".m4a"), "audio");
        QVERIFY(await(m_api->processNoteV2(Token, path, {}, "upload", false)).ok());
        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.parts.size(), 2);
        // A bare quote would end the filename value in the part's header, and the rest of the name
        // would be read as something else. Each quote becomes %22 and the other characters stay.
        QCOMPARE(request.parts[1].fileName, QStringLiteral("say %22hi%22.m4a"));
        QCOMPARE(request.parts[1].data, QByteArray("audio"));
    }

    void chunkedUploadForm() {
        const QString first = writeFile(QStringLiteral("chunk-1.m4a"), QByteArray(3000, 'a'));
        const QString second = writeFile(QStringLiteral("chunk-2.caf"), QByteArray(1000, 'b'));
        // The last member is the number of polls during which the note is still being processed.
        // As it is not zero, the upload reply says that processing goes on in the background.
        m_fake->setNextUpload(FakeNote{QStringLiteral("completed"), {}, 2});
        const auto result = await(m_api->processNoteV2Chunked(
            Token, {first, second}, {900, 312.456}, QStringLiteral("hi"), "recording"));
        QVERIFY(result.ok());
        QVERIFY(result.value().processInBackground);
        const RecordedRequest request = m_fake->requests().constFirst();
        QStringList names;
        for (const RecordedPart& part : request.parts)
            names.append(part.name);
        // The order is fixed: the text fields first, then one part named "file" for each chunk, in
        // the order of the list.
        QCOMPARE(names, (QStringList{"clientChunkDurations", "preChunked", "transcriptLanguage",
                                     "via", "file", "file"}));
        // Durations are joined with commas and written with two decimals: 900 becomes 900.00, and
        // 312.456 is rounded to 312.46. Their order must match that of the file parts.
        QCOMPARE(request.parts[0].data, QByteArray("900.00,312.46"));
        QCOMPARE(request.parts[1].data, QByteArray("true"));
        QCOMPARE(request.parts[4].fileName, QStringLiteral("chunk-1.m4a"));
        QCOMPARE(request.parts[4].data, QByteArray(3000, 'a'));
        QCOMPARE(request.parts[5].fileName, QStringLiteral("chunk-2.caf"));
        // The .caf extension gets the general binary type, unlike .m4a and .wav, which have audio
        // types of their own.
        QCOMPARE(request.parts[5].contentType, QByteArray("application/octet-stream"));
        QCOMPARE(request.parts[5].size, 1000);
    }

    void anEmptyChunkListStillSendsTheFields() {
        const auto result = await(m_api->processNoteV2Chunked(Token, {}, {}, {}, "recording"));
        QCOMPARE(result.error().message(), QStringLiteral("Murvane: No audio file (HTTP 400)"));
        const RecordedRequest request = m_fake->requests().constFirst();
        // The three are the durations, the preChunked flag and via. The durations are sent even
        // though they are empty, and it is the service that refuses the form, not the client.
        QCOMPARE(request.parts.size(), 3);
        QCOMPARE(request.parts[0].name, QStringLiteral("clientChunkDurations"));
        QCOMPARE(request.parts[0].data, QByteArray());
    }

    void unreadableFilesSendNothing() {
        const QString present = writeFile(QStringLiteral("ok.m4a"), "x");
        const QString missing = m_dir->filePath(QStringLiteral("gone.m4a"));
        const auto single = await(m_api->processNoteV2(Token, missing, {}, "upload", false));
        // A file that cannot be read is reported like a network failure, with the reason from the
        // system behind the usual prefix. The text for chunks differs slightly, so the two can be
        // told apart.
        QCOMPARE(single.error().message(),
                 QStringLiteral("Couldn't reach Murvane: Couldn't read audio file: No such file "
                                "or directory"));
        // The readable file comes first on purpose: the missing one has to be noticed before any
        // part of the form is sent.
        const auto chunked =
            await(m_api->processNoteV2Chunked(Token, {present, missing}, {1, 1}, {}, "recording"));
        QCOMPARE(chunked.error().message(),
                 QStringLiteral("Couldn't reach Murvane: Couldn't read audio chunk file: No such "
                                "file or directory"));
        QVERIFY(m_fake->requests().isEmpty());
    }

    void anUploadIsRepeatedWholeAfterA401() {
        installRefresher();
        m_fake->expireAccessToken();
        // The first attempt may already have used up the form's data when the 401 arrives, so the
        // repeat has to start again from the beginning. Comparing all 200 KiB shows that nothing
        // is missing.
        const QByteArray audio(200 * 1024, 'z');
        const QString path = writeFile(QStringLiteral("long.m4a"), audio);
        QVERIFY(await(m_api->processNoteV2(Token, path, {}, "recording", true)).ok());
        const auto uploads = m_fake->requests("POST", "note/process-note");
        QCOMPARE(uploads.size(), 2);
        QCOMPARE(uploads[1].parts.constLast().data, audio);
        // The repeat sends the same form again and does not build a new one.
        QCOMPARE(boundaryOf(uploads[0]), boundaryOf(uploads[1]));
    }

    // --- notes ------------------------------------------------------------------------------

    void aNoteProcessedInTheBackgroundIsFollowedToItsTranscript() {
        const QString path = writeFile(QStringLiteral("a.m4a"), "audio");
        // Two polls will find the note still in progress and the third will not. The middle
        // recording is empty to show how the texts are joined.
        m_fake->setNextUpload(FakeNote{QStringLiteral("completed"), {"one", "", "three"}, 2});
        const auto upload = await(m_api->processNoteV2(Token, path, {}, "recording", false));
        QVERIFY(upload.value().processInBackground);
        const QString id = upload.value().noteId;
        QCOMPARE(await(m_api->getBackgroundProcesses(Token)).value(),
                 (QList<V2BackgroundProcess>{{id, "processing"}}));
        QCOMPARE(await(m_api->getBackgroundProcesses(Token)).value().size(), 1);
        // The service lists just the notes still in progress, so a note that has left the list is
        // ready to be fetched.
        QVERIFY(await(m_api->getBackgroundProcesses(Token)).value().isEmpty());
        const auto note = await(m_api->getNote(Token, id));
        QCOMPARE(note.value().transcriptStatus, QStringLiteral("completed"));
        // The recordings are joined with one space each, and the empty one is not skipped: "one",
        // "" and "three" give two spaces in a row.
        QCOMPARE(note.value().transcript(), QStringLiteral("one  three"));
    }

    void a201UploadReplyIsASuccess() {
        m_fake->queueReply(
            "POST", "note/process-note",
            FakeReply::envelope(
                QJsonObject{{"noteId", "n9"}, {"processInBackground", false}, {"extra", 1}}, 201));
        const QString path = writeFile(QStringLiteral("a.m4a"), "audio");
        QCOMPARE(await(m_api->processNoteV2(Token, path, {}, "recording", false)).value(),
                 (ProcessNoteResult{"n9", false}));
    }

    // --- cancellation -----------------------------------------------------------------------

    void aCancelledUploadAbortsAndEndsCancelled() {
        // The reply is held back far longer than the test should take, so just the cancellation
        // can end the call early.
        m_fake->setDelay("POST", "note/process-note", 10s);
        const QString path = writeFile(QStringLiteral("big.m4a"), QByteArray(4 * 1024 * 1024, 'q'));
        CancellationToken cancel;
        auto upload = m_api->processNoteV2(Token, path, {}, "recording", false, cancel);
        // The lambda holds a copy of the token, yet cancelling it ends the upload: copies share
        // one state. The 4 MiB body gives the call something to be busy with when the 20 ms are
        // over.
        QTimer::singleShot(20ms, [cancel] { cancel.cancel(); });
        const auto result = await(std::move(upload));
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::cancelled);
    }

    void aCancelledPollAbortsAndEndsCancelled() {
        m_fake->setDelay("GET", "note/background-process", 10s);
        CancellationToken cancel;
        auto poll = m_api->getBackgroundProcesses(Token, cancel);
        // Waits until the request has reached the server; cancelling earlier would test a call
        // that had not been sent.
        QVERIFY(m_fake->waitForRequests("GET", "note/background-process", 1));
        cancel.cancel();
        const auto result = await(std::move(poll));
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::cancelled);
    }

    void aCallCancelledBeforeItStartsSendsNothing() {
        CancellationToken cancel;
        cancel.cancel();
        const auto result = await(m_api->getNote(Token, "n1", cancel));
        QCOMPARE(result.error().kind(), MRVAPIError::Kind::cancelled);
        // A token cancelled beforehand is noticed before the request goes out, so the result is
        // the same as for a call aborted halfway, but without traffic.
        QVERIFY(m_fake->requests().isEmpty());
    }

    // Both sessions open their connection to the service's host before any request, and send
    // nothing on it: the first bytes on each are those of the first request that uses it.
    void connectingAheadOpensBothSessionsSilently() {
        // A bare socket server replaces the fake here because the test needs the connections
        // themselves, before there is any HTTP on them.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The client was built in init() with another address. It must connect to this one, so the
        // base address is read when it is needed and not kept from construction.
        MRVEndpoints::apiBaseOverride() =
            QUrl(QStringLiteral("http://127.0.0.1:%1/v2").arg(server.serverPort()));
        m_api->connectAhead();
        QList<QTcpSocket*> accepted;
        const auto acceptAll = [&] {
            // The server owns the sockets it hands out, so the list just refers to them and
            // deletes nothing.
            while (QTcpSocket* socket = server.nextPendingConnection())
                accepted.append(socket);
        };
        // The comma expression collects new connections on each retry before it counts them.
        // Without it the count would stay as it was at the first look.
        QTRY_VERIFY_WITH_TIMEOUT((acceptAll(), accepted.size() == 2), 5000);

        // One request of each session; the server never answers them.
        CancellationToken cancel;
        const QString clip = writeFile(QStringLiteral("clip.m4a"), QByteArray(1000, 'a'));
        auto asking = m_api->getNote(Token, QStringLiteral("n1"), cancel);
        auto uploading =
            m_api->processNoteV2(Token, clip, {}, QStringLiteral("recording"), false, cancel);
        const auto begins = [&](const QByteArray& method) {
            return std::any_of(accepted.cbegin(), accepted.cend(), [&](QTcpSocket* socket) {
                // Peeking leaves the bytes in the buffer, so the same sockets can be looked at
                // again on each retry. If too few have arrived, the comparison is false and the
                // next round tries again.
                return socket->peek(method.size()) == method;
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(
            (acceptAll(), begins("GET /v2/note/n1") && begins("POST /v2/note/process-note")), 5000);
        QCOMPARE(accepted.size(), 2); // the requests took the connections opened ahead
        // The server never replies, so both tasks would stay pending. They are cancelled and
        // awaited here, while the server and the token they depend on are still alive.
        cancel.cancel();
        QCoro::waitFor(asking);
        QCoro::waitFor(uploading);
    }

    // --- formats ----------------------------------------------------------------------------

    void listQueryItems_data() {
        QTest::addColumn<QVariant>("category");
        QTest::addColumn<bool>("favourites");
        QTest::addColumn<QVariant>("search");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QByteArray>("query");
        // As with the languages above, an invalid variant means that the filter was not set, which
        // is different from an empty string.
        const QVariant none;
        // Page and limit are always sent; a filter that is off adds nothing, not even
        // onlyFavourite=false.
        QTest::newRow("plain") << none << false << none << QStringList{}
                               << QByteArray("page=2&limit=50");
        // Fixes the order of the items as well, since the whole query is compared as bytes. The
        // ids share one item, and the comma between them is not escaped.
        QTest::newRow("all filters")
            << QVariant(QStringLiteral("c1")) << true << QVariant(QStringLiteral("mail"))
            << QStringList{"a", "b"}
            << QByteArray("page=2&limit=50&categoryId=c1&onlyFavourite=true&search=mail&ids=a,b");
        QTest::newRow("empty category is sent, empty search is not")
            << QVariant(QString("")) << false << QVariant(QString("")) << QStringList{}
            << QByteArray("page=2&limit=50&categoryId=");
        // Without escapes the value would break apart at & and a server could read + as a space.
        // So & = + become %26 %3D %2B, the space becomes %20, and é its two UTF-8 bytes.
        QTest::newRow("delimiters stay inside the value")
            << none << false << QVariant(QStringLiteral("a&b=c+d é")) << QStringList{}
            << QByteArray("page=2&limit=50&search=a%26b%3Dc%2Bd%20%C3%A9");
    }

    void listQueryItems() {
        QFETCH(QVariant, category);
        QFETCH(bool, favourites);
        QFETCH(QVariant, search);
        QFETCH(QStringList, ids);
        QFETCH(QByteArray, query);
        PromptQuery filters;
        if (category.isValid())
            filters.categoryId = category.toString();
        filters.onlyFavourite = favourites;
        if (search.isValid())
            filters.search = search.toString();
        filters.ids = ids;
        QVERIFY(await(m_api->getPrompts(Token, filters, 2, 50)).ok());
        const RecordedRequest request = m_fake->requests().constFirst();
        QCOMPARE(request.path, QStringLiteral("/v2/prompt/list"));
        QCOMPARE(request.rawQuery, query);
        // Reading the value back shows that the escapes lead to the very text that was searched
        // for, beyond matching the expected bytes.
        if (search.isValid() && !search.toString().isEmpty())
            QCOMPARE(request.queryValue("search"), search.toString());
    }

    void allPagesStopAtTheRightPage_data() {
        QTest::addColumn<QList<int>>("pageSizes"); // prompts per page; -1: failure
        QTest::addColumn<QList<bool>>("hasMore");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("prompts"); // -1: the call fails
        QTest::newRow("first page says no more")
            << QList<int>{100} << QList<bool>{false} << 1 << 100;
        // An empty page ends the loop even though it says that more follows; otherwise such a
        // service could keep the client asking.
        QTest::newRow("empty page ends paging")
            << QList<int>{100, 0} << QList<bool>{true, true} << 2 << 100;
        // Eleven pages are ready and each promises more, but paging stops after 10 requests of 100
        // prompts each, so the result is cut at 1000 without an error.
        QTest::newRow("ten full pages, no eleventh")
            << QList<int>(11, 100) << QList<bool>(11, true) << 10 << 1000;
        // A failure on a later page fails the whole call: the 200 prompts already read are not
        // returned as if they were the full list.
        QTest::newRow("failure on page 3")
            << QList<int>{100, 100, -1} << QList<bool>{true, true, true} << 3 << -1;
    }

    void allPagesStopAtTheRightPage() {
        QFETCH(QList<int>, pageSizes);
        QFETCH(QList<bool>, hasMore);
        QFETCH(int, requests);
        QFETCH(int, prompts);
        // Number of the first prompt on the next page, so ids go on from page to page: after a
        // page of 100 the next one starts at p100.
        int next = 0;
        for (qsizetype i = 0; i < pageSizes.size(); ++i) {
            if (pageSizes[i] < 0) {
                m_fake->queueReply("GET", "prompt/list", FakeReply::raw("bad gateway", 502));
                // A failed page contains no prompts, so the numbering does not move on.
                continue;
            }
            m_fake->queueReply("GET", "prompt/list",
                               FakeReply::envelope(page(next, pageSizes[i], hasMore[i])));
            next += pageSizes[i];
        }
        const auto result = await(m_api->getAllPrompts(Token, {}));
        QCOMPARE(m_fake->requestCount("GET", "prompt/list"), requests);
        if (prompts < 0) {
            QCOMPARE(result.error().message(), QStringLiteral("Murvane: bad gateway (HTTP 502)"));
            // There is no value to look at after a failure, so the checks below must not be
            // reached.
            return;
        }
        QCOMPARE(result.value().size(), prompts);
        const auto asked = m_fake->requests("GET", "prompt/list");
        // Pages count from 1 while the list counts from 0; each request must move on by exactly
        // one page and keep the limit of 100.
        for (qsizetype i = 0; i < asked.size(); ++i)
            QCOMPARE(asked[i].rawQuery, QStringLiteral("page=%1&limit=100").arg(i + 1).toUtf8());
    }

    void customFormatsPageThroughTheirOwnList() {
        QJsonArray custom;
        // 150 prompts need two pages of 100, the second one half full. All titles start with
        // "Prompt", so the search used below does not shrink the list.
        for (int n = 0; n < 150; ++n)
            custom.append(promptJson(n));
        m_fake->setCustomPrompts(custom);
        const auto result = await(m_api->getAllCustomPrompts(Token, QStringLiteral("Prompt")));
        QCOMPARE(result.value().size(), 150);
        const auto asked = m_fake->requests("GET", "prompt/custom");
        QCOMPARE(asked.size(), 2);
        // The search has to be repeated on each page; without it the second request would go
        // through a different list.
        QCOMPARE(asked[1].rawQuery, QByteArray("page=2&limit=100&search=Prompt"));
    }

    void categoriesComeInTheServiceOrder() {
        // The priorities run against the order of the array, 9 before 1, so a client that sorted
        // by them, by id or by title would swap the two. The first entry has no emoji, which must
        // not make the reply unreadable.
        const QJsonArray categories{
            QJsonObject{{"_id", "z"}, {"title", "Z"}, {"identifier", "z"}, {"priority", 9}},
            QJsonObject{{"_id", "a"},
                        {"title", "A"},
                        {"identifier", "a"},
                        {"priority", 1},
                        {"emoji", "🅰️"}}};
        m_fake->setCategories(categories);
        const auto result = await(m_api->getPromptCategories(Token));
        QCOMPARE(result.value().size(), 2);
        QCOMPARE(result.value()[0].id, QStringLiteral("z"));
        QCOMPARE(result.value()[1].emoji, QStringLiteral("🅰️"));
    }

    void userMeIsReadThroughTheEnvelope() {
        // A name that is null is read as absent and does not count as an error, unlike the null
        // status of a background process.
        m_fake->setMe(QJsonObject{{"_id", "u7"}, {"name", QJsonValue::Null}, {"pic", "x"}});
        const auto me = await(m_api->getEnvelope<V2Me>(Token, "user/me"));
        QVERIFY(me.ok());
        QCOMPARE(me.value().id, QStringLiteral("u7"));
        QVERIFY(!me.value().name);
        QCOMPARE(me.value().pic, QStringLiteral("x"));
    }
};

QTEST_GUILESS_MAIN(TestMurvaneAPI)
#include "tst_MurvaneAPI.moc"

#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A scripted reply of the fake service.
struct FakeReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    std::chrono::milliseconds delay{0};
    QList<std::pair<QByteArray, QByteArray>> headers; // further reply headers, e.g. Location

    // A JSON object or array as the body.
    static FakeReply json(const QJsonValue& body, int status = 200);
    // {"d": payload}
    static FakeReply envelope(const QJsonValue& payload, int status = 200);
    // Any bytes (malformed JSON, text, binary).
    static FakeReply raw(QByteArray body, int status = 200, QByteArray contentType = "text/plain");
    FakeReply after(std::chrono::milliseconds wait) const;
};

// One part of a multipart body as received.
struct RecordedPart {
    QString name;
    std::optional<QString> fileName;
    QByteArray contentType;
    QByteArray data; // empty when bodies are not kept
    qint64 size = 0;
};

// One request as the fake service received it.
struct RecordedRequest {
    QString method;
    QString path;      // decoded, e.g. "/v2/note/abc"
    QByteArray target; // path and query as sent
    QByteArray rawQuery;
    QList<std::pair<QString, QString>> query; // decoded, in order
    QMap<QByteArray, QByteArray> headers;     // names in lower case
    QByteArray body;                          // JSON and other non-multipart bodies
    qint64 bodySize = 0;                      // of every body, multipart included
    QList<RecordedPart> parts;

    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    [[nodiscard]] bool hasHeader(const QByteArray& name) const;
    [[nodiscard]] std::optional<QString> queryValue(const QString& name) const;
    [[nodiscard]] QJsonObject json() const;
};

// A note the fake service keeps.
struct FakeNote {
    QString transcriptStatus = QStringLiteral("completed");
    QStringList texts;
    int backgroundPolls = 0; // "still processing" answers before the note is done
};

// A real HTTP/1.1 server on 127.0.0.1 that speaks the Murvane service's endpoints under
// "/v2": notes (multipart upload, status, background processes), refine, apply, user config,
// token refresh, format lists and categories, and the user profile. It also plays the web
// application's "/login" page: a browser that opens it is sent straight on to the
// "mrv-desktop:" callback with the current token pair and the state it was given (a request
// without a state gets 400). Every request is logged; authorised endpoints check the bearer
// token. Replies can be scripted per endpoint (queued, used once each, before the built-in
// behaviour).
//
//     FakeMurvaneService fake;
//     QVERIFY(fake.start());
//     MRVEndpoints::apiBaseOverride() = fake.baseUrl();
//     fake.setNextUpload({"completed", {"Hello."}, 2});   // two "still processing" polls
//     fake.expireAccessToken();                           // next call: 401, refresh, repeat
//     fake.queueReply("GET", "user/me", FakeReply::raw("not json"));
//     fake.setDelay("GET", "note/background-process", 500ms);
//     ... fake.requests("POST", "note/process-note")[0].parts ...
class MurvaneAPI;

class FakeMurvaneService {
public:
    FakeMurvaneService();
    ~FakeMurvaneService();
    FakeMurvaneService(const FakeMurvaneService&) = delete;
    FakeMurvaneService& operator=(const FakeMurvaneService&) = delete;

    // Listens on the port (0: one chosen now); false when it cannot.
    bool start(quint16 port = 0);
    void stop();
    [[nodiscard]] quint16 port() const;
    // "http://127.0.0.1:<port>/v2"
    [[nodiscard]] QUrl baseUrl() const;

    // Tokens. Authorised endpoints accept only "Bearer <accessToken>"; "auth/refresh" accepts
    // only the current refresh token and rotates both to "access-N" / "refresh-N".
    void setAccessToken(const QString& token);
    [[nodiscard]] QString accessToken() const;
    void setRefreshToken(const QString& token);
    [[nodiscard]] QString refreshToken() const;
    // Invalidates the current access token, as when it expires on the server.
    void expireAccessToken();

    // The "user/me" user object and the stored "user/config" fields.
    void setMe(const QJsonObject& me);
    [[nodiscard]] QJsonObject userConfig() const;

    // Notes. An upload makes a note from `nextUpload` (texts default to one per file part).
    void setNextUpload(const FakeNote& note);
    void addNote(const QString& noteId, const FakeNote& note);

    // Text endpoints: a fixed result, or (none) the text sent.
    void setRefineResult(std::optional<QString> text);
    void setApplyResult(std::optional<QString> text);

    // Formats, filtered and paged by the list endpoints.
    void setPrompts(const QJsonArray& prompts);
    void setCustomPrompts(const QJsonArray& prompts);
    void setCategories(const QJsonArray& categories);

    // Scripting. `path` is relative to "/v2", e.g. "note/process-note".
    void queueReply(const QString& method, const QString& path, const FakeReply& reply);
    // A wait before every built-in answer of the endpoint.
    void setDelay(const QString& method, const QString& path, std::chrono::milliseconds delay);
    // Whether the contents of multipart parts are kept in the log (sizes always are).
    void setKeepUploadBodies(bool keep);

    // Called on the server's thread after each answer, with the status sent.
    void
    setRequestObserver(std::function<void(const RecordedRequest& request, int status)> observer);

    // The request log.
    [[nodiscard]] QList<RecordedRequest> requests() const;
    [[nodiscard]] QList<RecordedRequest> requests(const QString& method, const QString& path) const;
    [[nodiscard]] int requestCount(const QString& method, const QString& path) const;
    void clearRequests();
    // Runs the Qt event loop until `count` requests of the endpoint arrived; false on time-out.
    bool waitForRequests(const QString& method, const QString& path, int count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // For checking that nothing was sent: runs what the event loop has queued, then sends one
    // request through `api` and waits for its answer. A client sends its requests in the order
    // they were made, so what the code under test sent through `api` before is in the log by
    // then. The request itself ("GET note/<drain id>", answered 404 so that it counts as no
    // successful call) is taken out of the log again.
    void drain(MurvaneAPI& api);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

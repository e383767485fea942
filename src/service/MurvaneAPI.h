#pragma once

#include "core/CancellationToken.h"
#include "service/APILog.h"
#include "service/APIResult.h"
#include "service/MRVEndpoints.h"
#include "service/MultipartForm.h"
#include "service/ServiceTransport.h"
#include "service/V2BackgroundProcess.h"
#include "service/V2NoteDetail.h"
#include "service/V2PromptCategory.h"
#include "service/V2PromptListPayload.h"
#include "service/WireJson.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class TokenRefresher;

// The answer of a note upload.
struct ProcessNoteResult {
    QString noteId;
    bool processInBackground = false;
    bool operator==(const ProcessNoteResult&) const = default;
};

// The token pair of "auth/refresh".
struct TokenPair {
    QString token;
    QString refreshToken;
    bool operator==(const TokenPair&) const = default;
};

// The filters of a format list.
struct PromptQuery {
    std::optional<QString> categoryId; // sent also when empty
    bool onlyFavourite = false;
    std::optional<QString> search; // sent only when not empty
    QStringList ids;               // sent joined by "," only when not empty
};

// The one client of the Murvane cloud service. Every call takes the caller's access token
// (the token refresh excepted), runs on the main thread, and ends with a value or an
// `MRVAPIError`; a cancelled call aborts its transfer and ends with `cancelled`.
class MurvaneAPI : public QObject {
    Q_OBJECT
public:
    static constexpr int PromptPageSize = 100;
    static constexpr int PromptPageLimit = 10;

    explicit MurvaneAPI(QObject* parent = nullptr);

    // The instance the application uses, made on first use.
    static MurvaneAPI& shared();

    // Installed once by the account service; absent, a 401 stays `unauthorized`.
    void setTokenRefresher(TokenRefresher* refresher);
    [[nodiscard]] TokenRefresher* tokenRefresher() const;

    // Opens the connections to the service ahead of the calls of a dictation that begins.
    void connectAhead();

    // POST "note/process-note" with one file, streamed from disk.
    QCoro::Task<APIResult<ProcessNoteResult>> processNoteV2(QString token, QString audioFilePath,
                                                            std::optional<QString> language,
                                                            QString via, bool preConverted,
                                                            CancellationToken cancel = {});

    // POST "note/process-note" with one file part per chunk, in the given order.
    QCoro::Task<APIResult<ProcessNoteResult>>
    processNoteV2Chunked(QString token, QStringList audioFilePaths, QList<double> chunkDurations,
                         std::optional<QString> language, QString via,
                         CancellationToken cancel = {});

    QCoro::Task<APIResult<V2NoteDetail>> getNote(QString token, QString noteId,
                                                 CancellationToken cancel = {});
    QCoro::Task<APIResult<QList<V2BackgroundProcess>>>
    getBackgroundProcesses(QString token, CancellationToken cancel = {});

    // The cleaned transcript, trimmed; the transcript passed in when the service's is empty.
    QCoro::Task<APIResult<QString>> refineTranscript(QString token, QString transcript,
                                                     std::optional<QString> language,
                                                     CancellationToken cancel = {});
    // The format's result exactly as the service sent it.
    QCoro::Task<APIResult<QString>> applyPrompt(QString token, QString promptId, QString text,
                                                std::optional<QString> language,
                                                CancellationToken cancel = {});
    // PUT "user/config" with the fields; any 2xx status is success.
    QCoro::Task<APIResult<void>> updateConfig(QString token, QJsonObject fields,
                                              CancellationToken cancel = {});

    // POST "auth/refresh" without an access token; never refreshed or repeated. 401 and 403
    // are `unauthorized`.
    QCoro::Task<APIResult<TokenPair>> refreshToken(QString refreshToken,
                                                   CancellationToken cancel = {});

    // One page of "prompt/list".
    QCoro::Task<APIResult<V2PromptListPayload>> getPrompts(QString token, PromptQuery query,
                                                           int page, int limit,
                                                           CancellationToken cancel = {});
    // Every page of "prompt/list" (at most 10 of 100); a failing page fails the whole call.
    QCoro::Task<APIResult<QList<V2Prompt>>> getAllPrompts(QString token, PromptQuery query,
                                                          CancellationToken cancel = {});
    // Every page of "prompt/custom" with the search text, as getAllPrompts.
    QCoro::Task<APIResult<QList<V2Prompt>>> getAllCustomPrompts(QString token,
                                                                std::optional<QString> search,
                                                                CancellationToken cancel = {});
    QCoro::Task<APIResult<QList<V2PromptCategory>>>
    getPromptCategories(QString token, CancellationToken cancel = {});

    // An authorised GET of `path` whose envelope member "d" decodes as T (T::fromJson).
    template <typename T>
    QCoro::Task<APIResult<T>> getEnvelope(QString token, QString path,
                                          CancellationToken cancel = {}) {
        co_return co_await getDecoded<T>(token, MRVEndpoints::endpoint(path),
                                         QStringLiteral("GET ") + path, &T::fromJson, cancel);
    }

signals:
    // A call with the user's token got a 2xx reply: the service is reachable and takes the
    // token.
    void callSucceeded();

private:
    // The envelope's "d" decoded by `decode`, or `decoding` after the log entry.
    template <typename T, typename Decode>
    static APIResult<T> decodedPayload(const QByteArray& body, const QString& logName,
                                       Decode decode) {
        const std::optional<QJsonValue> payload = WireJson::envelopePayload(body);
        std::optional<T> value = payload ? decode(*payload) : std::nullopt;
        if (!value) {
            APILog::decodeFailure(logName, body);
            return MRVAPIError::undecodableBody(body);
        }
        return std::move(*value);
    }

    // An authorised GET whose envelope payload decodes with `decode`.
    template <typename T, typename Decode>
    QCoro::Task<APIResult<T>> getDecoded(QString token, QUrl url, QString logName, Decode decode,
                                         CancellationToken cancel) {
        const APIResult<QByteArray> body = co_await authorizedGet(token, url, cancel);
        if (!body.ok())
            co_return body.error();
        co_return decodedPayload<T>(body.value(), logName, decode);
    }

    // The authorised GET with its request and reply lines and the status check; the body.
    QCoro::Task<APIResult<QByteArray>> authorizedGet(QString token, QUrl url,
                                                     CancellationToken cancel);
    QCoro::Task<APIResult<V2PromptListPayload>> getPromptList(QString token, QString path,
                                                              PromptQuery query, int page,
                                                              int limit, CancellationToken cancel);
    QCoro::Task<APIResult<QList<V2Prompt>>>
    getAllPages(QString token, QString path, PromptQuery query, CancellationToken cancel);
    QCoro::Task<APIResult<ProcessNoteResult>>
    uploadNote(QString token, QMap<QString, QString> fields, QList<MultipartFile> files,
               QString requestLine, QString readErrorPrefix, CancellationToken cancel);
    QCoro::Task<APIResult<RawReply>> sendJson(QByteArray method, QUrl url, QString token,
                                              QJsonObject body, CancellationToken cancel);

    ServiceTransport m_transport;
};

/*
 * Carries out the service's calls as coroutines. A call builds its URL and body, writes a request
 * line to the log, awaits the transport and turns the reply into a value or an error. Authorized
 * calls made here share checkedBody() for the status rules, then decode what is left;
 * refreshToken() has its own path because its reply holds tokens. Uploads meet in uploadNote(),
 * JSON bodies in sendJson() and prompt lists in getPromptList(), which getAllPages() repeats page
 * by page.
 */
#include "service/MurvaneAPI.h"

#include "service/ReplyText.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonDocument>

namespace {

QString statusText(int status) {
    return QStringLiteral(" status=") + QString::number(status);
}

// The standard reply check up to decoding: not HTTP, the reply line (`linePrefix` + status +
// `lineSuffix`; the body at debug level), 401, a status outside 200..299.
APIResult<QByteArray> checkedBody(const APIResult<RawReply>& raw, const QString& linePrefix,
                                  const QString& lineSuffix = {}) {
    // A failed transfer is passed on unchanged and writes no reply line, since there is no status
    // to show.
    if (!raw.ok())
        return raw.error();
    const RawReply& reply = raw.value();
    if (!reply.status)
        return MRVAPIError::invalidResponse();
    const int status = *reply.status;
    // Logged before the status is judged, so refused replies leave a line too, such as "← GET
    // /v2/note/7 status=404".
    APILog::line(linePrefix + statusText(status) + lineSuffix);
    APILog::body(linePrefix, reply.body);
    // Tested before the range below, which would otherwise report a 401 as a plain server error
    // and hide that the user has to sign in again.
    if (status == 401)
        return MRVAPIError::unauthorized();
    if (status < 200 || status > 299)
        return MRVAPIError::server(status, ReplyText::utf8(reply.body));
    return reply.body;
}

// A payload that is not an object is searched as an empty one, so it needs no test of its own.
std::optional<QString> stringMember(const QJsonValue& value, const QString& key) {
    return WireJson::requiredString(value.toObject(), key);
}

QString languageForLog(const std::optional<QString>& language) {
    return language ? *language : QStringLiteral("auto");
}

// Used by both uploads: an unset, empty or "auto" language leaves the field out of the form. The
// JSON calls further down apply their own rules.
bool sendsLanguage(const std::optional<QString>& language) {
    return language && !language->isEmpty() && *language != QLatin1String("auto");
}

} // namespace

MurvaneAPI::MurvaneAPI(QObject* parent)
    : QObject(parent) {
    // Passes the transport's signal on, so that users of this class need not know the transport.
    connect(&m_transport, &ServiceTransport::authorizedCallSucceeded, this,
            &MurvaneAPI::callSucceeded);
}

// Created on first use and not deleted, so it outlives other static objects at exit. All callers
// of shared() use one transport and with it one token refresher.
MurvaneAPI& MurvaneAPI::shared() {
    static MurvaneAPI* instance = new MurvaneAPI();
    return *instance;
}

void MurvaneAPI::setTokenRefresher(TokenRefresher* refresher) {
    m_transport.setTokenRefresher(refresher);
}

TokenRefresher* MurvaneAPI::tokenRefresher() const {
    return m_transport.tokenRefresher();
}

void MurvaneAPI::connectAhead() {
    m_transport.connectAhead(MRVEndpoints::apiBase());
}

// Parameters are taken by value, here and in the other coroutines, because a reference could
// dangle once the call is suspended.
QCoro::Task<APIResult<ProcessNoteResult>>
MurvaneAPI::processNoteV2(QString token, QString audioFilePath, std::optional<QString> language,
                          QString via, bool preConverted, CancellationToken cancel) {
    QMap<QString, QString> fields{{QStringLiteral("via"), via}};
    if (sendsLanguage(language))
        fields.insert(QStringLiteral("transcriptLanguage"), *language);
    // The field is sent just for true; false is expressed by its absence.
    if (preConverted)
        fields.insert(QStringLiteral("preConverted"), QStringLiteral("true"));
    // The name without its directories, so the user's folder names are not sent.
    const QString fileName = QFileInfo(audioFilePath).fileName();
    const QList<MultipartFile> files{
        {QStringLiteral("file"), fileName, MultipartForm::mimeType(fileName), audioFilePath}};
    // Reads the size from disk. A missing file counts as 0 bytes here and is reported by
    // uploadNote() when it fails to open, before this text is logged.
    const QString requestLine =
        QStringLiteral(" bytes=%1 via=").arg(QFileInfo(audioFilePath).size()) + via +
        QStringLiteral(" preConverted=") +
        (preConverted ? QStringLiteral("true") : QStringLiteral("false")) +
        QStringLiteral(" lang=") + languageForLog(language);
    co_return co_await uploadNote(token, fields, files, requestLine,
                                  QStringLiteral("Couldn't read audio file: "), cancel);
}

QCoro::Task<APIResult<ProcessNoteResult>>
MurvaneAPI::processNoteV2Chunked(QString token, QStringList audioFilePaths,
                                 QList<double> chunkDurations, std::optional<QString> language,
                                 QString via, CancellationToken cancel) {
    QStringList durations;
    // Two decimals per chunk: 12.5 and 3.456 seconds are sent as "12.50,3.46". The order is that
    // of the caller's list.
    for (double seconds : chunkDurations)
        durations.append(QString::asprintf("%.2f", seconds));
    QMap<QString, QString> fields{
        {QStringLiteral("via"), via},
        {QStringLiteral("preChunked"), QStringLiteral("true")},
        {QStringLiteral("clientChunkDurations"), durations.join(QLatin1Char(','))}};
    if (sendsLanguage(language))
        fields.insert(QStringLiteral("transcriptLanguage"), *language);
    QList<MultipartFile> files;
    qint64 totalBytes = 0;
    for (const QString& path : audioFilePaths) {
        const QString fileName = QFileInfo(path).fileName();
        // The chunks share the field name "file", so their order in the form is what tells them
        // apart; it follows audioFilePaths.
        files.append({QStringLiteral("file"), fileName, MultipartForm::mimeType(fileName), path});
        totalBytes += QFileInfo(path).size();
    }
    const QString requestLine =
        QStringLiteral(" chunks=%1 bytes=%2 via=").arg(audioFilePaths.size()).arg(totalBytes) +
        via + QStringLiteral(" lang=") + languageForLog(language);
    co_return co_await uploadNote(token, fields, files, requestLine,
                                  QStringLiteral("Couldn't read audio chunk file: "), cancel);
}

// Shared end of both uploads. It tries the files, sends the form, logs the time taken and decodes
// the reply. readErrorPrefix lets the two callers word a file error differently.
QCoro::Task<APIResult<ProcessNoteResult>>
MurvaneAPI::uploadNote(QString token, QMap<QString, QString> fields, QList<MultipartFile> files,
                       QString requestLine, QString readErrorPrefix, CancellationToken cancel) {
    const QUrl url = MRVEndpoints::endpoint(QStringLiteral("note/process-note"));
    const QByteArray boundary = MultipartForm::makeBoundary();
    // Every file must open before anything is sent; the body then streams from them.
    APIResult<QHttpMultiPart*> probe =
        MultipartForm::build(boundary, fields, files, readErrorPrefix);
    if (!probe.ok())
        co_return probe.error();
    // The trial form is not sent. Deleting it closes its files; the form that is sent comes from
    // the function set below.
    delete probe.value();

    ServiceRequest request;
    request.method = "POST";
    request.url = url;
    request.bearerToken = token;
    request.contentType = "multipart/form-data; boundary=" + boundary;
    // Builds a new form with newly opened files on each call, since a form that has been read
    // cannot simply be sent again. It captures copies and must use the boundary already named in
    // the Content-Type, or the parts could not be told apart.
    request.multipart = [boundary, fields, files, readErrorPrefix] {
        return MultipartForm::build(boundary, fields, files, readErrorPrefix);
    };
    // Started after the trial opening, so the time covers the whole wait for the transport and not
    // the file check.
    QElapsedTimer clock;
    clock.start();
    APILog::line(QStringLiteral("→ POST ") + url.toString(QUrl::FullyEncoded) + requestLine);
    APIResult<RawReply> raw =
        co_await m_transport.sendAuthorized(request, ServiceTransport::Session::upload, cancel);
    // Written for a reply of any status; checkedBody() then adds the line that holds the status.
    if (raw.ok())
        APILog::line(QStringLiteral("← POST ") + url.path() +
                     QStringLiteral(" elapsedMs=%1").arg(clock.elapsed()));
    APIResult<QByteArray> body = checkedBody(raw, QStringLiteral("processNote response"));
    if (!body.ok())
        co_return body.error();
    co_return decodedPayload<ProcessNoteResult>(
        body.value(), QStringLiteral("processNote"),
        [](const QJsonValue& payload) -> std::optional<ProcessNoteResult> {
            const QJsonObject object = payload.toObject();
            const auto noteId = WireJson::requiredString(object, QStringLiteral("noteId"));
            const auto background =
                WireJson::requiredBool(object, QStringLiteral("processInBackground"));
            // Both members are required. A reply without "processInBackground" is not read as
            // false, because the caller would then be told something the service did not say.
            if (!noteId || !background)
                return std::nullopt;
            return ProcessNoteResult{*noteId, *background};
        });
}

// The request line shows the full URL with its query, the reply line just the path.
QCoro::Task<APIResult<QByteArray>> MurvaneAPI::authorizedGet(QString token, QUrl url,
                                                             CancellationToken cancel) {
    ServiceRequest request;
    request.method = "GET";
    request.url = url;
    request.bearerToken = token;
    APILog::line(QStringLiteral("→ GET ") + url.toString(QUrl::FullyEncoded));
    const APIResult<RawReply> raw =
        co_await m_transport.sendAuthorized(request, ServiceTransport::Session::standard, cancel);
    co_return checkedBody(raw, QStringLiteral("← GET ") + url.path());
}

// The id becomes part of the path: "42" under a base path of "/v2" asks for "/v2/note/42".
// Characters a path does not allow are escaped by endpoint().
QCoro::Task<APIResult<V2NoteDetail>> MurvaneAPI::getNote(QString token, QString noteId,
                                                         CancellationToken cancel) {
    co_return co_await getDecoded<V2NoteDetail>(
        token, MRVEndpoints::endpoint(QStringLiteral("note/") + noteId), QStringLiteral("getNote"),
        &V2NoteDetail::fromJson, cancel);
}

QCoro::Task<APIResult<QList<V2BackgroundProcess>>>
MurvaneAPI::getBackgroundProcesses(QString token, CancellationToken cancel) {
    co_return co_await getDecoded<QList<V2BackgroundProcess>>(
        token, MRVEndpoints::endpoint(QStringLiteral("note/background-process")),
        QStringLiteral("getBackgroundProcesses"), &V2BackgroundProcess::listFromJson, cancel);
}

// Returns the raw reply and logs nothing itself. Callers write their request line before it and
// run checkedBody() after it, as what they log differs.
QCoro::Task<APIResult<RawReply>> MurvaneAPI::sendJson(QByteArray method, QUrl url, QString token,
                                                      QJsonObject body, CancellationToken cancel) {
    ServiceRequest request;
    request.method = method;
    request.url = url;
    request.bearerToken = token;
    request.contentType = "application/json";
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    co_return co_await m_transport.sendAuthorized(request, ServiceTransport::Session::standard,
                                                  cancel);
}

QCoro::Task<APIResult<QString>> MurvaneAPI::refineTranscript(QString token, QString transcript,
                                                             std::optional<QString> language,
                                                             CancellationToken cancel) {
    const QUrl url = MRVEndpoints::endpoint(QStringLiteral("transcript/refine"));
    QJsonObject body{{QStringLiteral("transcript"), transcript}};
    // An empty language is left out, but "auto" is sent as it is, unlike in the uploads.
    if (language && !language->isEmpty())
        body.insert(QStringLiteral("language"), *language);
    QElapsedTimer clock;
    clock.start();
    // Logs the number of characters, as the transcript itself is the user's text.
    APILog::line(QStringLiteral("→ POST ") + url.toString(QUrl::FullyEncoded) +
                 QStringLiteral(" chars=%1").arg(ReplyText::characterCount(transcript)) +
                 QStringLiteral(" lang=") + languageForLog(language));
    const APIResult<RawReply> raw = co_await sendJson("POST", url, token, body, cancel);
    const APIResult<QByteArray> reply =
        checkedBody(raw, QStringLiteral("← POST ") + url.path(),
                    QStringLiteral(" elapsedMs=%1").arg(clock.elapsed()));
    if (!reply.ok())
        co_return reply.error();
    // The refine reply carries a Boolean "s" besides "d".
    const QJsonObject object = QJsonDocument::fromJson(reply.value()).object();
    std::optional<QString> refined;
    // The type of "s" is tested, not its value. A body that is not a JSON object gives an empty
    // object here, so it also ends in the decoding error below.
    if (object.value(QStringLiteral("s")).isBool())
        refined = stringMember(object.value(QStringLiteral("d")), QStringLiteral("transcript"));
    if (!refined) {
        APILog::decodeFailure(QStringLiteral("refineTranscript"), reply.value());
        co_return MRVAPIError::undecodableBody(reply.value());
    }
    // A blank result falls back to the transcript passed in, untrimmed, so the caller does not
    // lose its text: " hi " refined to "  " returns " hi ", and refined to " Hi. " returns "Hi."
    const QString trimmed = refined->trimmed();
    co_return trimmed.isEmpty() ? transcript : trimmed;
}

QCoro::Task<APIResult<QString>> MurvaneAPI::applyPrompt(QString token, QString promptId,
                                                        QString text,
                                                        std::optional<QString> language,
                                                        CancellationToken cancel) {
    const QUrl url = MRVEndpoints::endpoint(QStringLiteral("prompt/apply"));
    QJsonObject body{{QStringLiteral("promptId"), promptId}, {QStringLiteral("text"), text}};
    // Any language that is set is sent, even an empty one or "auto".
    if (language)
        body.insert(QStringLiteral("language"), *language);
    APILog::line(QStringLiteral("→ POST ") + url.toString(QUrl::FullyEncoded) +
                 QStringLiteral(" text.count=%1").arg(ReplyText::characterCount(text)));
    const APIResult<RawReply> raw = co_await sendJson("POST", url, token, body, cancel);
    const APIResult<QByteArray> reply = checkedBody(raw, QStringLiteral("← POST ") + url.path());
    if (!reply.ok())
        co_return reply.error();
    // The payload's "result" is handed on without the trimming or the fallback that
    // refineTranscript() applies.
    co_return decodedPayload<QString>(
        reply.value(), QStringLiteral("applyPrompt"),
        [](const QJsonValue& payload) { return stringMember(payload, QStringLiteral("result")); });
}

QCoro::Task<APIResult<void>> MurvaneAPI::updateConfig(QString token, QJsonObject fields,
                                                      CancellationToken cancel) {
    const QUrl url = MRVEndpoints::endpoint(QStringLiteral("user/config"));
    // Just the names of the changed settings go to the log, as in fields=["language", "theme"];
    // their values are left out.
    QStringList keys = fields.keys();
    keys.sort();
    QStringList quoted;
    for (const QString& key : keys)
        quoted.append(QLatin1Char('"') + key + QLatin1Char('"'));
    APILog::line(QStringLiteral("→ PUT ") + url.toString(QUrl::FullyEncoded) +
                 QStringLiteral(" fields=[") + quoted.join(QStringLiteral(", ")) +
                 QLatin1Char(']'));
    const APIResult<RawReply> raw = co_await sendJson("PUT", url, token, fields, cancel);
    const APIResult<QByteArray> reply = checkedBody(raw, QStringLiteral("← PUT ") + url.path());
    if (!reply.ok())
        co_return reply.error();
    // For void the default-made result means success, unlike the general template, whose default
    // is an error. The reply's body is not read.
    co_return APIResult<void>();
}

// Sent with sendRaw() and without a bearer token, as this is the call that obtains a new one. The
// status checks are repeated here instead of using checkedBody(), which would log the shape of a
// body that holds tokens.
QCoro::Task<APIResult<TokenPair>> MurvaneAPI::refreshToken(QString refreshToken,
                                                           CancellationToken cancel) {
    const QUrl url = MRVEndpoints::endpoint(QStringLiteral("auth/refresh"));
    ServiceRequest request;
    request.method = "POST";
    request.url = url;
    request.contentType = "application/json";
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("refreshToken"), refreshToken}})
                       .toJson(QJsonDocument::Compact);
    APILog::line(QStringLiteral("→ POST ") + url.toString(QUrl::FullyEncoded));
    const APIResult<RawReply> raw =
        co_await m_transport.sendRaw(request, ServiceTransport::Session::standard, cancel);
    if (!raw.ok())
        co_return raw.error();
    if (!raw.value().status)
        co_return MRVAPIError::invalidResponse();
    const int status = *raw.value().status;
    APILog::line(QStringLiteral("← POST ") + url.path() + statusText(status));
    // Here a 403 also counts as a lost sign-in, where checkedBody() would make it a server error.
    if (status == 401 || status == 403)
        co_return MRVAPIError::unauthorized();
    if (status < 200 || status > 299)
        co_return MRVAPIError::server(status, ReplyText::utf8(raw.value().body));
    const QJsonObject object = QJsonDocument::fromJson(raw.value().body).object();
    const auto token = WireJson::requiredString(object, QStringLiteral("token"));
    const auto rotated = WireJson::requiredString(object, QStringLiteral("refreshToken"));
    // The detail is a fixed text. undecodableBody() would quote the reply, and a half-valid one
    // can still contain a token that would then appear in the message.
    if (!token || !rotated)
        co_return MRVAPIError::decoding(
            QStringLiteral("auth/refresh body wasn't { token, refreshToken }"));
    // The pair holds the reply's refresh token, not the one passed in, so the caller has to store
    // both.
    co_return TokenPair{*token, *rotated};
}

QCoro::Task<APIResult<V2PromptListPayload>> MurvaneAPI::getPromptList(QString token, QString path,
                                                                      PromptQuery query, int page,
                                                                      int limit,
                                                                      CancellationToken cancel) {
    // Page and limit are sent in every case, the filters when set. Page 2 with limit 50 and the
    // search "a&b" gives "page=2&limit=50&search=a%26b".
    QList<std::pair<QString, QString>> items{{QStringLiteral("page"), QString::number(page)},
                                             {QStringLiteral("limit"), QString::number(limit)}};
    if (query.categoryId)
        items.append({QStringLiteral("categoryId"), *query.categoryId});
    if (query.onlyFavourite)
        items.append({QStringLiteral("onlyFavourite"), QStringLiteral("true")});
    if (query.search && !query.search->isEmpty())
        items.append({QStringLiteral("search"), *query.search});
    // Joined into one item; encodedQuery() leaves commas literal, so "a" and "b" are sent as
    // "ids=a,b".
    if (!query.ids.isEmpty())
        items.append({QStringLiteral("ids"), query.ids.join(QLatin1Char(','))});
    QUrl url = MRVEndpoints::endpoint(path);
    // The query is already percent-encoded, so StrictMode has QUrl take it as finished text and
    // not repair it.
    url.setQuery(MRVEndpoints::encodedQuery(items), QUrl::StrictMode);
    co_return co_await getDecoded<V2PromptListPayload>(
        token, url, QStringLiteral("getPromptList(%1)").arg(path), &V2PromptListPayload::fromJson,
        cancel);
}

QCoro::Task<APIResult<V2PromptListPayload>> MurvaneAPI::getPrompts(QString token, PromptQuery query,
                                                                   int page, int limit,
                                                                   CancellationToken cancel) {
    co_return co_await getPromptList(token, QStringLiteral("prompt/list"), query, page, limit,
                                     cancel);
}

// Fetches the pages one after another, as whether there is a next one is known from the reply
// before it.
QCoro::Task<APIResult<QList<V2Prompt>>>
MurvaneAPI::getAllPages(QString token, QString path, PromptQuery query, CancellationToken cancel) {
    // The ids filter does not apply to a full listing. The query is this coroutine's own copy, so
    // the caller's stays as it was.
    query.ids.clear();
    QList<V2Prompt> prompts;
    for (int page = 1;; ++page) {
        APIResult<V2PromptListPayload> result =
            co_await getPromptList(token, path, query, page, PromptPageSize, cancel);
        // An error on any page discards the prompts gathered so far, so a caller does not take a
        // partial list for the whole.
        if (!result.ok())
            co_return result.error();
        const V2PromptListPayload& payload = result.value();
        prompts.append(payload.prompts);
        // The empty-page test ends the loop even if the service keeps reporting more, and the page
        // limit bounds it in any case. Reaching that limit returns the prompts gathered so far as
        // a success.
        if (!payload.hasMore || payload.prompts.isEmpty() || page >= PromptPageLimit)
            co_return prompts;
    }
}

// All filters of the query apply except its ids, which getAllPages() clears.
QCoro::Task<APIResult<QList<V2Prompt>>> MurvaneAPI::getAllPrompts(QString token, PromptQuery query,
                                                                  CancellationToken cancel) {
    co_return co_await getAllPages(token, QStringLiteral("prompt/list"), query, cancel);
}

QCoro::Task<APIResult<QList<V2Prompt>>>
MurvaneAPI::getAllCustomPrompts(QString token, std::optional<QString> search,
                                CancellationToken cancel) {
    // The search is the one filter offered here; the others keep their defaults.
    PromptQuery query;
    query.search = search;
    co_return co_await getAllPages(token, QStringLiteral("prompt/custom"), query, cancel);
}

// A single request without paging; the whole payload is decoded as one list.
QCoro::Task<APIResult<QList<V2PromptCategory>>>
MurvaneAPI::getPromptCategories(QString token, CancellationToken cancel) {
    co_return co_await getDecoded<QList<V2PromptCategory>>(
        token, MRVEndpoints::endpoint(QStringLiteral("prompt/categories")),
        QStringLiteral("getPromptCategories"), &V2PromptCategory::listFromJson, cancel);
}

/*
 * Runs an HTTP server on the loopback interface, on threads of its own, and routes GET, POST and
 * PUT requests to one handler. The handler records the request, takes a scripted reply if one is
 * queued or else works out a built-in one, waits out the reply's delay, and fills in the response.
 * Tokens, notes, prompts, scripted replies and the log are shared between those threads and the
 * test's thread, so one mutex guards them. That mutex is not recursive: it is released before a
 * delay or the observer runs, and the helpers that build replies rely on the handler holding it.
 */
#include "fakes/FakeMurvaneService.h"

#include "service/MurvaneAPI.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QJsonDocument>
#include <QSet>
#include <QThread>
#include <QUrlQuery>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <condition_variable>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <thread>

namespace {

// A worker stays with its connection while that is kept alive, and a delayed reply blocks its
// worker for the whole delay. The pool has to be larger than the number of connections a test
// holds open at once, or further requests would queue unseen.
constexpr int ServerThreads = 32;

// Scripted replies and delays are stored under this key and looked up with it, so "get" and "GET"
// both give "GET user/me". The path is taken as it is, case included.
QString endpointKey(const QString& method, const QString& path) {
    return method.toUpper() + QLatin1Char(' ') + path;
}

QByteArray envelopeBody(const QJsonValue& payload) {
    return QJsonDocument(QJsonObject{{QStringLiteral("d"), payload}})
        .toJson(QJsonDocument::Compact);
}

FakeReply message(int status, const QString& text) {
    return FakeReply::json(QJsonObject{{QStringLiteral("message"), text}}, status);
}

// The countdown is kept apart from note.backgroundPolls, which stays as the test set it. At zero
// the note counts as done.
struct StoredNote {
    FakeNote note;
    int pollsLeft = 0;
};

} // namespace

// A value that is neither an array nor an object ends up as "{}", because toObject() gives an
// empty object for it.
FakeReply FakeReply::json(const QJsonValue& body, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    return reply;
}

FakeReply FakeReply::envelope(const QJsonValue& payload, int status) {
    FakeReply reply;
    reply.status = status;
    reply.body = envelopeBody(payload);
    return reply;
}

FakeReply FakeReply::raw(QByteArray body, int status, QByteArray contentType) {
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    reply.contentType = std::move(contentType);
    return reply;
}

// Works on a copy, so one reply can be queued with several delays. The wait replaces an earlier
// one and is not added to it.
FakeReply FakeReply::after(std::chrono::milliseconds wait) const {
    FakeReply copy = *this;
    copy.delay = wait;
    return copy;
}

// Names are stored in lower case by handle(), hence the conversion here. A missing header and an
// empty one both give an empty array; hasHeader() tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    return headers.value(name.toLower());
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    return headers.contains(name.toLower());
}

// The first match wins when a name is repeated. A parameter present without a value gives an empty
// string, not nullopt, and promptPage() treats the two differently.
std::optional<QString> RecordedRequest::queryValue(const QString& name) const {
    for (const auto& [key, value] : query)
        if (key == name)
            return value;
    return std::nullopt;
}

// Malformed JSON, or a body that is not an object, gives an empty object, so the built-in answers
// then see their fields as missing.
QJsonObject RecordedRequest::json() const {
    return QJsonDocument::fromJson(body).object();
}

struct FakeMurvaneService::Private {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards the members below it. The server, its thread and the port are used without it.
    mutable std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;

    QString accessToken = QStringLiteral("access-token");
    QString refreshToken = QStringLiteral("refresh-token");
    int rotations = 0;
    QJsonObject me{{QStringLiteral("_id"), QStringLiteral("user-1")},
                   {QStringLiteral("name"), QStringLiteral("Test User")},
                   {QStringLiteral("email"), QStringLiteral("test@example.com")}};
    QJsonObject config;
    FakeNote nextUpload;
    int notesMade = 0;
    QHash<QString, StoredNote> notes;
    // Ids in the order the notes were made, since QHash keeps none. Each id here has an entry in
    // `notes`.
    QStringList noteOrder;
    std::optional<QString> refineResult;
    std::optional<QString> applyResult;
    QJsonArray prompts;
    QJsonArray customPrompts;
    QJsonArray categories;
    QHash<QString, std::deque<FakeReply>> queued;
    QHash<QString, std::chrono::milliseconds> delays;
    bool keepUploadBodies = true;
    std::function<void(const RecordedRequest&, int)> observer;
    QList<RecordedRequest> log;

    void handle(const httplib::Request& request, httplib::Response& response,
                const httplib::ContentReader* reader);
    // This and the reply builders below run with the mutex already held by handle(), so they must
    // not lock it or call the public accessors, which do.
    FakeReply answer(const RecordedRequest& request, const QString& path);
    FakeReply authorised(const RecordedRequest& request, const QString& path);
    FakeReply upload(const RecordedRequest& request);
    FakeReply webLogin(const RecordedRequest& request) const;
    FakeReply promptPage(const RecordedRequest& request, const QJsonArray& source);
    void markFavourites(const QJsonArray& ids);
    // Takes the mutex itself, so it must be called without it.
    void wait(std::chrono::milliseconds delay);
};

// Runs on a worker thread, several at a time. The reader is null for GET requests, which are
// registered without one.
void FakeMurvaneService::Private::handle(const httplib::Request& request,
                                         httplib::Response& response,
                                         const httplib::ContentReader* reader) {
    RecordedRequest record;
    record.method = QString::fromStdString(request.method);
    record.path = QString::fromStdString(request.path);
    record.target = QByteArray::fromStdString(request.target);
    const qsizetype mark = record.target.indexOf('?');
    // For "/v2/prompt/list?page=2" the mark is at 15 and the raw query is "page=2". Without a
    // question mark the raw query stays empty.
    if (mark >= 0)
        record.rawQuery = record.target.mid(mark + 1);
    for (const auto& [name, value] :
         QUrlQuery(QString::fromLatin1(record.rawQuery)).queryItems(QUrl::FullyDecoded))
        record.query.append({name, value});
    for (const auto& [name, value] : request.headers)
        record.headers.insert(QByteArray::fromStdString(name).toLower(),
                              QByteArray::fromStdString(value));

    if (reader) {
        const bool multipart = request.is_multipart_form_data();
        bool keep = true;
        {
            // Read once before the body arrives: the upload is then received without holding the
            // mutex, and a change of the setting cannot leave a body half kept.
            const std::lock_guard lock(mutex);
            keep = !multipart || keepUploadBodies;
        }
        // Called once per chunk, so it appends. While no part has been announced the bytes belong
        // to a plain body; afterwards they belong to the latest part, whose size grows even when
        // its data is dropped.
        const auto receive = [&record, keep](const char* data, size_t length) {
            const QByteArray bytes(data, static_cast<qsizetype>(length));
            record.bodySize += bytes.size();
            if (keep && record.parts.isEmpty())
                record.body += bytes;
            if (!record.parts.isEmpty()) {
                record.parts.last().size += bytes.size();
                if (keep)
                    record.parts.last().data += bytes;
            }
            return true;
        };
        if (multipart) {
            (*reader)(
                [&record](const httplib::MultipartFormData& header) {
                    RecordedPart part;
                    part.name = QString::fromStdString(header.name);
                    if (!header.filename.empty())
                        part.fileName = QString::fromStdString(header.filename);
                    part.contentType = QByteArray::fromStdString(header.content_type);
                    record.parts.append(part);
                    return true;
                },
                receive);
            // The chunks counted so far are only the contents of the parts. The content length
            // also covers boundaries and part headers, so it replaces that sum.
            record.bodySize = record.header("content-length").toLongLong();
        } else {
            (*reader)(receive);
        }
    }

    const QString prefix = QStringLiteral("/v2/");
    // "/v2/user/me" becomes "user/me", while "/login" lies outside the prefix and keeps its
    // leading slash. The comparisons in answer() and the scripting keys depend on both forms.
    const QString path =
        record.path.startsWith(prefix) ? record.path.mid(prefix.size()) : record.path;
    FakeReply reply;
    {
        // Logging and choosing the reply happen in one locked step, before any delay. A request is
        // therefore visible to the test, and its effects on tokens or notes are done, while the
        // client is still waiting.
        const std::lock_guard lock(mutex);
        log.append(record);
        auto queue = queued.find(endpointKey(record.method, path));
        // A queued reply bypasses answer() altogether: no token check, no token rotation, no note
        // made, and no delay from setDelay(), only its own.
        if (queue != queued.end() && !queue->empty()) {
            reply = queue->front();
            queue->pop_front();
        } else {
            reply = answer(record, path);
            reply.delay += delays.value(endpointKey(record.method, path));
        }
    }
    // The mutex is free here, so other requests are answered while this one is held back.
    wait(reply.delay);
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers)
        response.set_header(name.toStdString(), value.toStdString());
    response.set_content(reply.body.toStdString(), reply.contentType.toStdString());
    // The observer is copied under the lock and called after its release, so it may call the
    // service's own methods without a deadlock. The handler has not returned yet, so a slow
    // observer holds back the reply.
    std::function<void(const RecordedRequest&, int)> notify;
    {
        const std::lock_guard lock(mutex);
        notify = observer;
    }
    if (notify)
        notify(record, reply.status);
}

void FakeMurvaneService::Private::wait(std::chrono::milliseconds delay) {
    if (delay.count() <= 0)
        return;
    std::unique_lock lock(mutex);
    // Releases the mutex while it sleeps and ends early once stop() sets the flag. The predicate
    // also covers spurious wake-ups and a stop that came before the wait began.
    stopping.wait_for(lock, delay, [this] { return stopped; });
}

// The login page and the token refresh come before the bearer check, because a client uses them
// when it has no valid access token.
FakeReply FakeMurvaneService::Private::answer(const RecordedRequest& request, const QString& path) {
    if (request.method == QLatin1String("GET") && path == QLatin1String("/login"))
        return webLogin(request);
    if (request.method == QLatin1String("POST") && path == QLatin1String("auth/refresh")) {
        // A request without the field reads as an empty string, which would equal an empty stored
        // token. The second test makes clearing the token refuse every refresh.
        if (request.json().value(QStringLiteral("refreshToken")).toString() != refreshToken ||
            refreshToken.isEmpty())
            return message(401, QStringLiteral("Invalid refresh token"));
        // The first refresh gives "access-1" and "refresh-1". From then on the pair used before is
        // refused with 401.
        ++rotations;
        accessToken = QStringLiteral("access-%1").arg(rotations);
        refreshToken = QStringLiteral("refresh-%1").arg(rotations);
        return FakeReply::json(QJsonObject{{QStringLiteral("token"), accessToken},
                                           {QStringLiteral("refreshToken"), refreshToken}});
    }
    if (request.header("authorization") != "Bearer " + accessToken.toUtf8() ||
        accessToken.isEmpty())
        return message(401, QStringLiteral("Unauthorized"));
    return authorised(request, path);
}

// Reached only after the bearer check. The order of the tests matters: "note/background-process"
// also starts with "note/" and would be looked up as a note id if the general case came first.
FakeReply FakeMurvaneService::Private::authorised(const RecordedRequest& request,
                                                  const QString& path) {
    const QString& method = request.method;
    if (method == QLatin1String("POST") && path == QLatin1String("note/process-note"))
        return upload(request);
    if (method == QLatin1String("GET") && path == QLatin1String("note/background-process")) {
        QJsonArray processes;
        for (const QString& id : noteOrder) {
            StoredNote& stored = notes[id];
            // Each poll lists the unfinished notes and takes one off each of them. With two polls
            // left, the first and second answers contain the note and the third does not.
            if (stored.pollsLeft <= 0)
                continue;
            --stored.pollsLeft;
            processes.append(QJsonObject{{QStringLiteral("noteId"), id},
                                         {QStringLiteral("status"), QStringLiteral("processing")}});
        }
        return FakeReply::envelope(processes);
    }
    if (method == QLatin1String("GET") && path.startsWith(QLatin1String("note/"))) {
        // 5 is the length of "note/". An unknown id gets 404, which drain() relies on.
        const auto it = notes.constFind(path.mid(5));
        if (it == notes.constEnd())
            return message(404, QStringLiteral("Note not found"));
        QJsonArray recordings;
        // Reading a note does not count as a poll. Until the background polls are used up it
        // reports "processing" without recordings, whatever status the test gave it.
        if (it->pollsLeft <= 0)
            for (const QString& text : it->note.texts)
                recordings.append(QJsonObject{{QStringLiteral("text"), text}});
        return FakeReply::envelope(QJsonObject{
            {QStringLiteral("transcriptStatus"),
             it->pollsLeft > 0 ? QStringLiteral("processing") : it->note.transcriptStatus},
            {QStringLiteral("recordings"), recordings}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("transcript/refine")) {
        const QString text = request.json().value(QStringLiteral("transcript")).toString();
        return FakeReply::json(QJsonObject{
            {QStringLiteral("s"), true},
            {QStringLiteral("d"),
             QJsonObject{{QStringLiteral("transcript"), refineResult.value_or(text)}}}});
    }
    if (method == QLatin1String("POST") && path == QLatin1String("prompt/apply")) {
        const QString text = request.json().value(QStringLiteral("text")).toString();
        return FakeReply::envelope(
            QJsonObject{{QStringLiteral("result"), applyResult.value_or(text)}});
    }
    if (method == QLatin1String("PUT") && path == QLatin1String("user/config")) {
        const QJsonObject fields = request.json();
        // Merges into the stored fields: keys the request leaves out keep their earlier value.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            config.insert(it.key(), it.value());
        // The list sent is the complete set of favourites, so prompts it does not name lose their
        // mark.
        if (fields.contains(QStringLiteral("favouritePrompts")))
            markFavourites(fields.value(QStringLiteral("favouritePrompts")).toArray());
        return FakeReply::json(QJsonObject{{QStringLiteral("s"), true}});
    }
    if (method == QLatin1String("GET") && path == QLatin1String("user/me"))
        return FakeReply::envelope(me);
    if (method == QLatin1String("GET") && path == QLatin1String("prompt/list"))
        return promptPage(request, prompts);
    if (method == QLatin1String("GET") && path == QLatin1String("prompt/custom"))
        return promptPage(request, customPrompts);
    if (method == QLatin1String("GET") && path == QLatin1String("prompt/categories"))
        return FakeReply::envelope(categories);
    return message(404, QStringLiteral("Not found"));
}

// Hands out the current pair without rotating it, so several logins in a row get the same tokens.
FakeReply FakeMurvaneService::Private::webLogin(const RecordedRequest& request) const {
    const QString state = request.queryValue(QStringLiteral("state")).value_or(QString());
    if (state.isEmpty())
        return message(400, QStringLiteral("Missing state"));
    QByteArray query;
    for (const auto& [name, value] :
         {std::pair{"token", accessToken}, std::pair{"refreshToken", refreshToken},
          std::pair{"state", state}}) {
        if (!query.isEmpty())
            query += '&';
        // Values are percent-encoded so that a state containing "&" or "=" cannot break up the
        // query. With state "a&b" the last field reads "state=a%26b".
        query += QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
    }
    const QByteArray callback = "mrv-desktop://auth?" + query;
    FakeReply reply =
        FakeReply::raw("<a href=\"" + callback + "\">Open Murvane</a>", 302, "text/html");
    reply.headers.append({"Location", callback});
    return reply;
}

// Only parts named "file" that carry a file name count as audio; a plain form field of that name
// is ignored. Without any, no note is made and the note counter does not move.
FakeReply FakeMurvaneService::Private::upload(const RecordedRequest& request) {
    QList<RecordedPart> files;
    for (const RecordedPart& part : request.parts)
        if (part.name == QLatin1String("file") && part.fileName)
            files.append(part);
    if (files.isEmpty())
        return message(400, QStringLiteral("No audio file"));
    // Copied, not consumed: the same template serves later uploads until setNextUpload() changes
    // it.
    StoredNote stored{nextUpload, nextUpload.backgroundPolls};
    // Default texts go into the copy, so they follow the files of this upload: "a.wav" and "b.wav"
    // give "Transcript of a.wav." and "Transcript of b.wav.".
    if (stored.note.texts.isEmpty())
        for (qsizetype i = 0; i < files.size(); ++i)
            stored.note.texts.append(QStringLiteral("Transcript of %1.").arg(*files[i].fileName));
    const QString id = QStringLiteral("note-%1").arg(++notesMade);
    notes.insert(id, stored);
    noteOrder.append(id);
    return FakeReply::envelope(
        QJsonObject{{QStringLiteral("noteId"), id},
                    {QStringLiteral("processInBackground"), stored.pollsLeft > 0}});
}

void FakeMurvaneService::Private::markFavourites(const QJsonArray& ids) {
    QSet<QString> favourite;
    for (const QJsonValue& id : ids)
        favourite.insert(id.toString());
    for (QJsonArray* list : {&prompts, &customPrompts}) {
        for (qsizetype i = 0; i < list->size(); ++i) {
            // toObject() returns a copy, so the changed prompt has to be put back with replace().
            // The mark is written as true or false on each prompt, which also clears old marks.
            QJsonObject prompt = list->at(i).toObject();
            prompt.insert(QStringLiteral("isFavourite"),
                          favourite.contains(prompt.value(QStringLiteral("_id")).toString()));
            list->replace(i, prompt);
        }
    }
}

FakeReply FakeMurvaneService::Private::promptPage(const RecordedRequest& request,
                                                  const QJsonArray& source) {
    // A missing, non-numeric or negative value becomes 1. That holds for the limit too: a request
    // without one gets a single prompt per page.
    const int page =
        qMax(1, request.queryValue(QStringLiteral("page")).value_or(QString()).toInt());
    const int limit =
        qMax(1, request.queryValue(QStringLiteral("limit")).value_or(QString()).toInt());
    const auto category = request.queryValue(QStringLiteral("categoryId"));
    const bool favourites =
        request.queryValue(QStringLiteral("onlyFavourite")).value_or(QString()) ==
        QLatin1String("true");
    const auto search = request.queryValue(QStringLiteral("search"));
    const auto ids = request.queryValue(QStringLiteral("ids"));
    QJsonArray matching;
    for (const QJsonValue& value : source) {
        const QJsonObject prompt = value.toObject();
        // The filters add up: a prompt has to pass each one the request contains. An absent
        // parameter filters nothing, whereas an empty category matches only prompts without a
        // "catId".
        if (category && prompt.value(QStringLiteral("catId")).toString() != *category)
            continue;
        if (favourites && !prompt.value(QStringLiteral("isFavourite")).toBool())
            continue;
        if (search && !prompt.value(QStringLiteral("title"))
                           .toString()
                           .contains(*search, Qt::CaseInsensitive))
            continue;
        // Compares whole ids, so "12" in the list does not let prompt "1" through.
        if (ids &&
            !ids->split(QLatin1Char(',')).contains(prompt.value(QStringLiteral("_id")).toString()))
            continue;
        matching.append(prompt);
    }
    QJsonArray pageItems;
    // Widened before multiplying, so a huge page number cannot overflow int. With 5 matches and a
    // limit of 2, page 2 starts at index 2 and returns items 2 and 3, with more to come as 4 < 5.
    // Page 3 returns item 4 alone, and a page past the end is empty.
    const qsizetype first = static_cast<qsizetype>(page - 1) * limit;
    for (qsizetype i = first; i < matching.size() && i < first + limit; ++i)
        pageItems.append(matching.at(i));
    // The total counts the prompts that passed the filters, not the whole source list.
    return FakeReply::envelope(
        QJsonObject{{QStringLiteral("prompts"), pageItems},
                    {QStringLiteral("total"), matching.size()},
                    {QStringLiteral("page"), page},
                    {QStringLiteral("limit"), limit},
                    {QStringLiteral("hasMore"), first + limit < matching.size()}});
}

FakeMurvaneService::FakeMurvaneService()
    : d(std::make_unique<Private>()) {
    // The server takes ownership of the pool it gets from this function.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(ServerThreads); };
    d->server.set_keep_alive_timeout(5);
    d->server.set_keep_alive_max_count(100);
    // Replies leave at once: with Nagle's algorithm the body of a reply on a kept-alive
    // connection waits for the client's delayed acknowledgement of its headers (40 ms).
    d->server.set_tcp_nodelay(true);
    const auto plain = [this](const httplib::Request& request, httplib::Response& response) {
        d->handle(request, response, nullptr);
    };
    const auto withBody = [this](const httplib::Request& request, httplib::Response& response,
                                 const httplib::ContentReader& reader) {
        d->handle(request, response, &reader);
    };
    // One pattern catches all paths, because the choice by path is made in answer(). Methods not
    // registered here, such as DELETE, are turned away by httplib and never reach the log.
    d->server.Get(".*", plain);
    d->server.Post(".*", withBody);
    d->server.Put(".*", withBody);
}

// The worker threads use `d`, and destroying a thread that is still joinable ends the process, so
// the server is stopped before the members go.
FakeMurvaneService::~FakeMurvaneService() {
    stop();
}

bool FakeMurvaneService::start(quint16 port) {
    // Binding is done on the caller's thread, apart from listening, so that a port in use is
    // reported here and the chosen port is known when start() returns.
    d->port = port == 0 ? d->server.bind_to_any_port("127.0.0.1")
                        : (d->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (d->port <= 0)
        return false;
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Waits until the server is accepting: httplib's stop() has no effect on a server that is not
    // running yet, and the join in stop() would then hang.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void FakeMurvaneService::stop() {
    {
        const std::lock_guard lock(d->mutex);
        // Set under the mutex so that a handler between checking the flag and going to sleep
        // cannot miss the notification. Without this step the join below would last as long as the
        // longest pending delay.
        d->stopped = true;
    }
    d->stopping.notify_all();
    // Makes stop() harmless before start() and when called twice, as happens when a test stops the
    // service and the destructor follows.
    if (d->thread.joinable()) {
        d->server.stop();
        d->thread.join();
    }
}

quint16 FakeMurvaneService::port() const {
    return static_cast<quint16>(d->port);
}

// Meaningful only after start() has succeeded, since that fills in the port.
QUrl FakeMurvaneService::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/v2").arg(d->port));
}

void FakeMurvaneService::setAccessToken(const QString& token) {
    const std::lock_guard lock(d->mutex);
    d->accessToken = token;
}

QString FakeMurvaneService::accessToken() const {
    const std::lock_guard lock(d->mutex);
    return d->accessToken;
}

void FakeMurvaneService::setRefreshToken(const QString& token) {
    const std::lock_guard lock(d->mutex);
    d->refreshToken = token;
}

QString FakeMurvaneService::refreshToken() const {
    const std::lock_guard lock(d->mutex);
    return d->refreshToken;
}

void FakeMurvaneService::expireAccessToken() {
    const std::lock_guard lock(d->mutex);
    // The value clients hold stops matching: "access-token" becomes "expired-0access-token". The
    // refresh token is untouched, so the client's next refresh succeeds.
    d->accessToken = QStringLiteral("expired-%1").arg(d->rotations) + d->accessToken;
}

void FakeMurvaneService::setMe(const QJsonObject& me) {
    const std::lock_guard lock(d->mutex);
    d->me = me;
}

QJsonObject FakeMurvaneService::userConfig() const {
    const std::lock_guard lock(d->mutex);
    return d->config;
}

void FakeMurvaneService::setNextUpload(const FakeNote& note) {
    const std::lock_guard lock(d->mutex);
    d->nextUpload = note;
}

void FakeMurvaneService::addNote(const QString& noteId, const FakeNote& note) {
    const std::lock_guard lock(d->mutex);
    // Adding a known id replaces the note and restarts its polls but keeps its place. A second
    // entry in the order would count it down twice per poll.
    if (!d->notes.contains(noteId))
        d->noteOrder.append(noteId);
    d->notes.insert(noteId, StoredNote{note, note.backgroundPolls});
}

void FakeMurvaneService::setRefineResult(std::optional<QString> text) {
    const std::lock_guard lock(d->mutex);
    d->refineResult = std::move(text);
}

void FakeMurvaneService::setApplyResult(std::optional<QString> text) {
    const std::lock_guard lock(d->mutex);
    d->applyResult = std::move(text);
}

// Replaces the whole list, including favourite marks set through "user/config".
void FakeMurvaneService::setPrompts(const QJsonArray& prompts) {
    const std::lock_guard lock(d->mutex);
    d->prompts = prompts;
}

void FakeMurvaneService::setCustomPrompts(const QJsonArray& prompts) {
    const std::lock_guard lock(d->mutex);
    d->customPrompts = prompts;
}

void FakeMurvaneService::setCategories(const QJsonArray& categories) {
    const std::lock_guard lock(d->mutex);
    d->categories = categories;
}

// Replies for one endpoint are used in the order they were queued. The login page is addressed as
// "/login", with its slash.
void FakeMurvaneService::queueReply(const QString& method, const QString& path,
                                    const FakeReply& reply) {
    const std::lock_guard lock(d->mutex);
    d->queued[endpointKey(method, path)].push_back(reply);
}

void FakeMurvaneService::setDelay(const QString& method, const QString& path,
                                  std::chrono::milliseconds delay) {
    const std::lock_guard lock(d->mutex);
    d->delays.insert(endpointKey(method, path), delay);
}

void FakeMurvaneService::setKeepUploadBodies(bool keep) {
    const std::lock_guard lock(d->mutex);
    d->keepUploadBodies = keep;
}

// An empty function removes the observer. A handler that has already copied the old one may still
// call it once, so what it captures must outlive that call.
void FakeMurvaneService::setRequestObserver(
    std::function<void(const RecordedRequest& request, int status)> observer) {
    const std::lock_guard lock(d->mutex);
    d->observer = std::move(observer);
}

// Returns a copy, so the caller can go through it while the server keeps logging.
QList<RecordedRequest> FakeMurvaneService::requests() const {
    const std::lock_guard lock(d->mutex);
    return d->log;
}

QList<RecordedRequest> FakeMurvaneService::requests(const QString& method,
                                                    const QString& path) const {
    // Requests outside "/v2", such as "/login", are therefore found only in the unfiltered list.
    const QString full = QStringLiteral("/v2/") + path;
    QList<RecordedRequest> matching;
    for (const RecordedRequest& request : requests())
        if (request.method == method.toUpper() && request.path == full)
            matching.append(request);
    return matching;
}

int FakeMurvaneService::requestCount(const QString& method, const QString& path) const {
    return static_cast<int>(requests(method, path).size());
}

void FakeMurvaneService::clearRequests() {
    const std::lock_guard lock(d->mutex);
    d->log.clear();
}

void FakeMurvaneService::drain(MurvaneAPI& api) {
    // What is queued runs first: a request it sends goes out before this one.
    QCoreApplication::processEvents();
    // A fresh id cannot belong to a note of the test, which guarantees the 404 and lets the
    // request be recognised in the log.
    const QString id =
        QStringLiteral("drain-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Uses the token the service accepts now, even after expireAccessToken(), so the request does
    // not set off a refresh that would show up in the log.
    QCoro::Task<APIResult<V2NoteDetail>> asking = api.getNote(accessToken(), id);
    QCoro::waitFor(asking);
    const QString path = QStringLiteral("/v2/note/") + id;
    // Locked only after the answer is in: the handler needs the same mutex to give it.
    const std::lock_guard lock(d->mutex);
    d->log.removeIf([&](const RecordedRequest& request) { return request.path == path; });
}

// Counts what the log holds, including requests from before the call, so clear the log first to
// wait for new ones. The count is checked before the deadline, so a condition already met succeeds
// even with a zero time-out.
bool FakeMurvaneService::waitForRequests(const QString& method, const QString& path, int count,
                                         std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    while (requestCount(method, path) < count) {
        if (deadline.hasExpired())
            return false;
        // The client's work runs on this thread's event loop and has to be driven for its requests
        // to go out. The short sleep keeps the loop from spinning when no events are pending.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

/*
 * Serves scripted files over loopback HTTP from a background thread, while the test thread changes
 * the script and reads the counters. Each request is counted and looked up by its path below the
 * source prefix, may wait there if held, and is then answered according to that path's behaviour.
 * State's mutex guards everything both sides touch, so the public methods lock it briefly. Model
 * files go in through addModelFile() first, because publishManifest() describes only those added
 * by then.
 */
#include "fakes/FakeIndicModelSource.h"

#include "fakes/LoopbackHttp.h"
#include "fakes/TarBuilder.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <httplib.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kSourcePath = "/ai4bharat-indic-conformer-600m-multilingual/v1";

struct Hosted {
    QByteArray content;
    FakeIndicModelSource::Behaviour behaviour = FakeIndicModelSource::Behaviour::Serve;
};

} // namespace

struct FakeIndicModelSource::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    std::atomic_bool stopping{false};
    std::map<QString, Hosted> files;
    std::map<QString, int> counts;
    std::map<QString, int> answers;
    QStringList order;
    QList<std::pair<QString, QByteArray>> modelFiles;

    // The answer is counted only after respond() returns, while the request is counted on arrival.
    // A held path therefore shows one request and no answers until it is released.
    void answer(const QString& path, httplib::Response& response) {
        respond(path, response);
        const std::lock_guard lock(mutex);
        ++answers[path];
    }

    void respond(const QString& path, httplib::Response& response) {
        Hosted hosted;
        bool found = false;
        {
            // The entry is copied out under the lock, so the response can be built without it. The
            // behaviour is the one found on arrival: changing it later does not free a request
            // that is already waiting.
            std::unique_lock lock(mutex);
            ++counts[path];
            order.append(path);
            const auto it = files.find(path);
            if (it != files.end()) {
                hosted = it->second;
                found = true;
            }
            if (found && hosted.behaviour == Behaviour::Held)
                released.wait(lock, [this] { return open || stopping; });
        }
        if (!found || hosted.behaviour == Behaviour::NotFound) {
            response.status = 404;
            response.set_content("Not found", "text/plain");
            return;
        }
        QByteArray content = hosted.content;
        // Flipping bits in the middle byte keeps the size and changes the hash; of 5000 bytes, the
        // one at index 2500 differs. Empty content has no byte to change and goes out as it is.
        if (hosted.behaviour == Behaviour::WrongHash && !content.isEmpty())
            content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x5a);
        if (hosted.behaviour == Behaviour::Truncated) {
            LoopbackHttp::sendHalfAndDrop(response, content);
            return;
        }
        response.set_content(content.constData(), static_cast<std::size_t>(content.size()),
                             "application/octet-stream");
    }
};

FakeIndicModelSource::FakeIndicModelSource()
    : m_state(std::make_unique<State>()) {
    State* state = m_state.get();
    // The pattern takes the whole rest of the path, slashes included, so a request for
    // "/v1/a/b.bin" under the prefix looks up "a/b.bin".
    state->server.Get(std::string(kSourcePath) + "/(.+)",
                      [state](const httplib::Request& request, httplib::Response& response) {
                          state->answer(QString::fromStdString(request.matches[1].str()), response);
                      });
    state->port = LoopbackHttp::start(state->server, state->thread, "FakeIndicModelSource");
}

FakeIndicModelSource::~FakeIndicModelSource() {
    {
        // The flag is set under the mutex although it is atomic. A handler that has just tested
        // its wait condition could otherwise miss the notification and sleep on, and the join
        // below would hang.
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->released.notify_all();
    m_state->server.stop();
    m_state->thread.join();
}

QByteArray FakeIndicModelSource::content(qint64 size, quint32 seed) {
    return LoopbackHttp::pseudoRandomBytes(size, seed);
}

QString FakeIndicModelSource::sha256(const QByteArray& content) {
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex());
}

void FakeIndicModelSource::addModelFile(const QString& path, const QByteArray& content) {
    const std::lock_guard lock(m_state->mutex);
    m_state->modelFiles.append({path, content});
    m_state->files[path] = Hosted{content, Behaviour::Serve};
}

QJsonObject FakeIndicModelSource::publishManifest(bool withBundle) {
    QJsonArray files;
    qint64 total = 0;
    TarBuilder tar;
    // modelFiles() locks and returns a copy, and serve() locks again further down. This method
    // must not hold the mutex itself, as it is not recursive.
    for (const auto& [path, content] : modelFiles()) {
        files.append(QJsonObject{{"path", path},
                                 {"bytes", static_cast<double>(content.size())},
                                 {"sha256", sha256(content)}});
        // Only model files count towards the total, never the bundle: files of 5000 and 300 bytes
        // give 5300.
        total += content.size();
        tar.file(path, content);
    }
    QJsonObject manifest{{"model_id", "ai4bharat/indic-conformer-600m-multilingual"},
                         {"version", "1"},
                         {"license", "MIT"},
                         {"total_bytes", static_cast<double>(total)},
                         {"files", files}};
    if (withBundle) {
        const QByteArray archive = tar.finish();
        manifest.insert("bundle", QJsonObject{{"path", BundleName},
                                              {"bytes", static_cast<double>(archive.size())},
                                              {"sha256", sha256(archive)}});
        serve(BundleName, archive);
    }
    // The manifest goes up last, so a client that reads it finds the bundle it names already
    // served.
    serve(QStringLiteral("manifest.json"), QJsonDocument(manifest).toJson());
    return manifest;
}

void FakeIndicModelSource::serve(const QString& path, const QByteArray& content,
                                 Behaviour behaviour) {
    const std::lock_guard lock(m_state->mutex);
    m_state->files[path] = Hosted{content, behaviour};
}

void FakeIndicModelSource::setBehaviour(const QString& path, Behaviour behaviour) {
    const std::lock_guard lock(m_state->mutex);
    // An unknown path gets an entry with empty content here, so giving it Serve makes it answer
    // 200 with an empty body instead of 404.
    m_state->files[path].behaviour = behaviour;
}

QList<std::pair<QString, QByteArray>> FakeIndicModelSource::modelFiles() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->modelFiles;
}

void FakeIndicModelSource::release() {
    {
        const std::lock_guard lock(m_state->mutex);
        // Nothing sets this back to false, so a source stays released for good.
        m_state->open = true;
    }
    m_state->released.notify_all();
}

QUrl FakeIndicModelSource::baseUrl() const {
    return QUrl(
        QStringLiteral("http://127.0.0.1:%1%2").arg(m_state->port).arg(QLatin1String(kSourcePath)));
}

int FakeIndicModelSource::requestCount(const QString& path) const {
    const std::lock_guard lock(m_state->mutex);
    const auto found = m_state->counts.find(path);
    return found == m_state->counts.end() ? 0 : found->second;
}

int FakeIndicModelSource::answerCount(const QString& path) const {
    const std::lock_guard lock(m_state->mutex);
    const auto found = m_state->answers.find(path);
    return found == m_state->answers.end() ? 0 : found->second;
}

QStringList FakeIndicModelSource::requestOrder() const {
    const std::lock_guard lock(m_state->mutex);
    return m_state->order;
}

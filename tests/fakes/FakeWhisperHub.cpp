/*
 * Serves in-memory files over loopback HTTP, bending each answer to the behaviour registered with
 * the file. A test adds files, hands the base URL to its client and later reads how often a name
 * was requested. Both routes, the repository path and the "/cdn/" path, end in one function that
 * looks the file up under the mutex and answers outside it. The server runs on its own thread from
 * construction until the destructor has joined it.
 */
#include "fakes/FakeWhisperHub.h"

#include "fakes/LoopbackHttp.h"

#include <QCryptographicHash>

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr const char* kRepositoryPath = "/ggerganov/whisper.cpp/resolve/main";
constexpr std::size_t kSlowPiece = 16 * 1024;
constexpr auto kSlowPause = std::chrono::milliseconds(15);

struct HostedFile {
    QByteArray content;
    FakeWhisperHub::Behaviour behaviour;
    int requests = 0;
};

} // namespace

// The mutex guards the file map, which the test's thread and the server's handlers both use. The
// stop flag is atomic because slow transfers read it without the lock.
struct FakeWhisperHub::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic_bool stopping{false};
    mutable std::mutex mutex;
    std::map<std::string, HostedFile> files;

    void serve(const std::string& name, bool viaRedirect, httplib::Response& response) {
        QByteArray content;
        // Stays in force when the name was never added, so unknown files answer 404.
        Behaviour behaviour = Behaviour::NotFound;
        {
            const std::lock_guard lock(mutex);
            const auto found = files.find(name);
            if (found != files.end()) {
                // Only the first hop counts, so a download that follows a redirect is one request,
                // not two.
                if (!viaRedirect)
                    ++found->second.requests;
                content = found->second.content;
                behaviour = found->second.behaviour;
            }
        }
        switch (behaviour) {
        case Behaviour::NotFound:
            response.status = 404;
            response.set_content("Entry not found", "text/plain");
            return;
        case Behaviour::Redirect:
            // On the second hop the file is sent as it is; redirecting again would loop.
            if (!viaRedirect) {
                response.set_redirect("/cdn/" + name, 302);
                return;
            }
            break;
        case Behaviour::WrongHash:
            // XOR with a non-zero value is sure to change the middle byte, index 5 of 10, while
            // the length stays right, so only a hash check can notice.
            content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 0x5a);
            break;
        case Behaviour::Oversized:
            content.append(QByteArray(4096, 'x'));
            break;
        case Behaviour::Truncated:
            LoopbackHttp::sendHalfAndDrop(response, content);
            return;
        case Behaviour::Slow:
            response.set_content_provider(
                static_cast<std::size_t>(content.size()), "application/octet-stream",
                [this, content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Returning false ends the transfer, so shutdown need not wait for the rest of
                    // a slow file.
                    if (stopping)
                        return false;
                    std::this_thread::sleep_for(kSlowPause);
                    const std::size_t size = static_cast<std::size_t>(content.size());
                    // The last piece is cut to what is left: 40000 bytes go out as 16384, 16384
                    // and 7232.
                    sink.write(content.constData() + offset, std::min(kSlowPiece, size - offset));
                    return true;
                });
            return;
        case Behaviour::Serve:
            break;
        }
        response.set_content(content.constData(), static_cast<std::size_t>(content.size()),
                             "application/octet-stream");
    }
};

FakeWhisperHub::FakeWhisperHub()
    : m_state(std::make_unique<State>()) {
    State* state = m_state.get();
    state->server.Get(std::string(kRepositoryPath) + "/([^/]+)",
                      [state](const httplib::Request& request, httplib::Response& response) {
                          state->serve(request.matches[1].str(), false, response);
                      });
    state->server.Get("/cdn/([^/]+)",
                      [state](const httplib::Request& request, httplib::Response& response) {
                          state->serve(request.matches[1].str(), true, response);
                      });
    state->port = LoopbackHttp::start(state->server, state->thread, "FakeWhisperHub");
}

FakeWhisperHub::~FakeWhisperHub() {
    // Set before the join, which would otherwise wait for slow transfers to run out. The handlers
    // hold a plain pointer to the state, so it may be freed only after the thread has ended.
    m_state->stopping = true;
    m_state->server.stop();
    m_state->thread.join();
}

QByteArray FakeWhisperHub::generateModel(qint64 size, quint32 seed) {
    QByteArray content = LoopbackHttp::pseudoRandomBytes(size, seed);
    const QByteArray magic("lmgg");
    // Overwrites the start without changing the length: both sides are cut to the size, so a size
    // of 2 gives just "lm".
    content.replace(0, std::min<qint64>(magic.size(), size), magic.left(size));
    return content;
}

WhisperModelFile FakeWhisperHub::describe(const QString& name, const QByteArray& content) {
    return {name, content.size(),
            QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()};
}

void FakeWhisperHub::addFile(const QString& name, const QByteArray& content, Behaviour behaviour) {
    const std::lock_guard lock(m_state->mutex);
    // Adding a name again replaces its content and behaviour and restarts its request count at
    // zero.
    m_state->files[name.toStdString()] = HostedFile{content, behaviour, 0};
}

QUrl FakeWhisperHub::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                    .arg(m_state->port)
                    .arg(QLatin1String(kRepositoryPath)));
}

int FakeWhisperHub::requestCount(const QString& name) const {
    const std::lock_guard lock(m_state->mutex);
    const auto found = m_state->files.find(name.toStdString());
    return found == m_state->files.end() ? 0 : found->second.requests;
}

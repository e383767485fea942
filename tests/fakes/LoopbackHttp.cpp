/*
 * Runs an httplib server on its own thread for a test and supplies awkward or reproducible bodies
 * for it to serve.
 */
#include "fakes/LoopbackHttp.h"

#include <QRandomGenerator>
#include <QtGlobal>

#include <chrono>
#include <httplib.h>

namespace LoopbackHttp {

int start(httplib::Server& server, std::thread& thread, const char* name) {
    // Binding on the caller's thread makes the port known before the server thread exists.
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0)
        qFatal("%s: cannot bind a loopback port", name);
    // The thread holds the server by reference, so the server must outlive it and the owner has to
    // stop the one and join the other.
    thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() does nothing before the server runs, so the owner must not stop it earlier.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void sendHalfAndDrop(httplib::Response& response, const QByteArray& content) {
    response.set_content_provider(
        static_cast<std::size_t>(content.size()), "application/octet-stream",
        [content](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            // With 10 bytes, the call at offset 0 writes 5; the next comes at offset 5 and returns
            // false, which ends the transfer short of the announced 10.
            const std::size_t half = static_cast<std::size_t>(content.size()) / 2;
            if (offset >= half)
                return false;
            sink.write(content.constData() + offset, half - offset);
            return true;
        });
}

QByteArray pseudoRandomBytes(qint64 size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace LoopbackHttp

#pragma once

#include <QByteArray>

#include <thread>

namespace httplib {
class Server;
struct Response;
} // namespace httplib

// Pieces shared by the loopback file servers of the fakes.
namespace LoopbackHttp {

// Binds the server to a free port of 127.0.0.1 and serves it on `thread`; returns once it
// runs. Aborts the test run when no port can be had.
int start(httplib::Server& server, std::thread& thread, const char* name);

// Announces the full length, sends the first half and drops the connection.
void sendHalfAndDrop(httplib::Response& response, const QByteArray& content);

// Reproducible pseudo-random bytes.
QByteArray pseudoRandomBytes(qint64 size, quint32 seed);

} // namespace LoopbackHttp

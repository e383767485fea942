/*
 * Downloads from a loopback HTTP server through HashedDownload and checks both the result and the
 * bytes that reached the sink. initTestCase() registers a route for each kind of answer, the file
 * routes serving variants of one 64 KiB body, and the server runs on its own thread until
 * cleanupTestCase(). A table-driven test pairs the routes with an expected length and digest; the
 * remaining tests cover a sink that refuses, a network manager dropped straight after the end, and
 * a port where nothing listens.
 */
#include "fakes/LoopbackHttp.h"
#include "transcription/HashedDownload.h"

#include <QCoro/QCoroTask>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QTest>

#include <httplib.h>
#include <malloc.h>
#include <memory>
#include <thread>

using Failure = HashedDownload::Failure;
using OptionalFailure = std::optional<Failure>;

namespace {

const QByteArray kBody = LoopbackHttp::pseudoRandomBytes(64 * 1024, 7);

// Gives lower-case hex, the form in which HashedDownload reports a digest whatever case the
// expected one had.
QByteArray digestOf(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

} // namespace

// The rules every model download follows, at the edges where the two downloads of model files
// used to differ: which statuses count, what an announced length may say, how long a body may
// grow, and what reaches the sink when a transfer is refused.
class TestHashedDownload : public QObject {
    Q_OBJECT

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }

private slots:
    void initTestCase() {
        // The handlers outlive this function, so they take send by value. set_content() copies the
        // bytes, which lets a handler pass a temporary such as the result of kBody.left().
        const auto send = [](httplib::Response& response, int status, const QByteArray& body) {
            response.status = status;
            response.set_content(body.constData(), static_cast<std::size_t>(body.size()),
                                 "application/octet-stream");
        };
        m_server.Get("/whole", [send](const httplib::Request&, httplib::Response& response) {
            send(response, 200, kBody);
        });
        m_server.Get("/non-authoritative",
                     [send](const httplib::Request&, httplib::Response& response) {
                         send(response, 203, kBody);
                     });
        m_server.Get("/partial", [send](const httplib::Request&, httplib::Response& response) {
            send(response, 206, kBody.left(kBody.size() / 2));
        });
        m_server.Get("/missing", [send](const httplib::Request&, httplib::Response& response) {
            send(response, 404, "Entry not found");
        });
        m_server.Get("/shorter", [send](const httplib::Request&, httplib::Response& response) {
            send(response, 200, kBody.left(kBody.size() - 1));
        });
        m_server.Get("/longer", [send](const httplib::Request&, httplib::Response& response) {
            send(response, 200, kBody + QByteArray(4096, 'x'));
        });
        // No length announced: only the bytes that arrive can tell.
        m_server.Get("/unannounced", [](const httplib::Request&, httplib::Response& response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
                    // offset counts the bytes sent so far: the body goes out at 0 and again at
                    // 65536, and at 131072 the stream ends, twice the size of the file.
                    if (offset >= static_cast<std::size_t>(kBody.size()) * 2) {
                        sink.done();
                        return true;
                    }
                    sink.write(kBody.constData(), static_cast<std::size_t>(kBody.size()));
                    return true;
                });
        });
        m_port = LoopbackHttp::start(m_server, m_thread, "hashed download");
    }

    void cleanupTestCase() {
        // stop() must come first: the thread runs the server's listening loop, so join() would
        // otherwise not return.
        m_server.stop();
        m_thread.join();
    }

    // The column exact tells a pinned size from an upper limit. sinkGotNothing is set where the
    // answer can be refused from its status or announced length, before the body; false leaves the
    // question open and does not claim that bytes arrived.
    void onlyAWholeCheckedBodyPasses_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QByteArray>("sha256");
        QTest::addColumn<OptionalFailure>("failure");
        QTest::addColumn<bool>("sinkGotNothing");
        const qint64 size = kBody.size();
        const QByteArray digest = digestOf(kBody);
        QTest::newRow("whole file")
            << "/whole" << true << size << digest << OptionalFailure() << false;
        QTest::newRow("digest in capitals")
            << "/whole" << true << size << digest.toUpper() << OptionalFailure() << false;
        // The limit includes its own value: 65536 bytes pass a limit of 65536. Without an expected
        // digest no checksum is compared.
        QTest::newRow("within a limit")
            << "/whole" << false << size << QByteArray() << OptionalFailure() << false;
        // A 2xx status is not enough: the 203 answer carries the very bytes of the file and is
        // still refused.
        QTest::newRow("203 is not the file") << "/non-authoritative" << true << size << digest
                                             << OptionalFailure(Failure::httpStatus) << true;
        QTest::newRow("206 is not the file")
            << "/partial" << true << size << digest << OptionalFailure(Failure::httpStatus) << true;
        QTest::newRow("404") << "/missing" << true << size << digest
                             << OptionalFailure(Failure::httpStatus) << true;
        QTest::newRow("announced shorter than pinned")
            << "/shorter" << true << size << digest << OptionalFailure(Failure::wrongLength)
            << true;
        QTest::newRow("announced longer than pinned")
            << "/longer" << true << size << digest << OptionalFailure(Failure::wrongLength) << true;
        QTest::newRow("announced over the limit") << "/longer" << false << size << QByteArray()
                                                  << OptionalFailure(Failure::wrongLength) << true;
        // The limit is 98304 bytes and the stream brings 131072, so the excess shows only while
        // the second copy of the body arrives. A broken limit is tooLong, while the same stream
        // against a pinned size is wrongLength.
        QTest::newRow("grows past the limit")
            << "/unannounced" << false << size + size / 2 << QByteArray()
            << OptionalFailure(Failure::tooLong) << false;
        QTest::newRow("grows past the pinned size")
            << "/unannounced" << true << size << QByteArray()
            << OptionalFailure(Failure::wrongLength) << false;
        // The digest is known only after the last byte, so the sink may already hold the whole
        // body. Its owner must not use the data before run() has reported success.
        QTest::newRow("wrong digest") << "/whole" << true << size << digestOf("other")
                                      << OptionalFailure(Failure::checksum) << false;
    }
    void onlyAWholeCheckedBodyPasses() {
        QFETCH(QString, path);
        QFETCH(bool, exact);
        QFETCH(qint64, bytes);
        QFETCH(QByteArray, sha256);
        QFETCH(OptionalFailure, failure);
        QFETCH(bool, sinkGotNothing);
        QNetworkAccessManager network;
        QByteArray kept;
        HashedDownload::Expected expected{bytes, exact, std::nullopt};
        if (!sha256.isEmpty())
            expected.sha256 = sha256;
        HashedDownload download(network, QNetworkRequest(url(path)), expected,
                                [&kept](const QByteArray& piece) -> std::optional<QString> {
                                    kept += piece;
                                    return std::nullopt;
                                });
        const HashedDownload::Result result = QCoro::waitFor(download.run());
        QCOMPARE(result.failure, failure);
        // Holds for the failing rows too: the sink does not get more than the expected size,
        // however much the server sends.
        QVERIFY(kept.size() <= bytes);
        if (sinkGotNothing)
            QCOMPARE(kept, QByteArray());
        if (!failure) {
            QCOMPARE(kept, kBody);
            // The digest is reported even when the row expected none.
            QCOMPARE(result.sha256, digestOf(kBody));
            QCOMPARE(result.received, kBody.size());
        }
    }

    // Text returned by the sink ends the transfer and comes back as the detail. The refused piece
    // is the last one offered and does not count as received.
    void aRefusingSinkStopsTheTransfer() {
        QNetworkAccessManager network;
        int pieces = 0;
        HashedDownload download(network, QNetworkRequest(url("/whole")),
                                HashedDownload::Expected::atMost(kBody.size()),
                                [&pieces](const QByteArray&) -> std::optional<QString> {
                                    ++pieces;
                                    return QStringLiteral("No space left on device");
                                });
        const HashedDownload::Result result = QCoro::waitFor(download.run());
        QCOMPARE(result.failure, OptionalFailure(Failure::sink));
        QCOMPARE(result.detail, QStringLiteral("No space left on device"));
        QCOMPARE(pieces, 1);
        QCOMPARE(result.received, 0);
    }

    // A refused status stops the transfer from inside the reply's own signals. The caller that
    // drops its network manager (and with it the reply) as soon as the download ends must not
    // run inside them: freed memory is filled with a pattern here, so a reply used after it is
    // gone crashes the test.
    void theCallerMayDropTheNetworkAtOnce() {
        // A process-wide glibc setting. It is put back to 0 before the checks because a failing
        // check returns from the function at once.
        mallopt(M_PERTURB, 0xa5);
        auto network = std::make_unique<QNetworkAccessManager>();
        HashedDownload download(
            *network, QNetworkRequest(url("/missing")),
            HashedDownload::Expected::atMost(kBody.size()),
            [](const QByteArray&) -> std::optional<QString> { return std::nullopt; });
        std::optional<HashedDownload::Result> result;
        // The coroutine reaches its captures through the lambda object, so that object has to live
        // until the coroutine ends, as this local does. The reset follows directly on the
        // resumption after run(), the earliest moment at which a caller can act.
        const auto dropAtOnce = [&]() -> QCoro::Task<> {
            result = co_await download.run();
            network.reset();
        };
        QCoro::waitFor(dropAtOnce());
        mallopt(M_PERTURB, 0);
        QVERIFY(result);
        QCOMPARE(result->failure, OptionalFailure(Failure::httpStatus));
        QCOMPARE(result->httpStatus, 404);
    }

    void anUnreachableHostIsANetworkFailure() {
        QNetworkAccessManager network;
        httplib::Server closed;
        std::thread thread;
        // Starting and stopping a server yields a port that was free a moment ago and now has no
        // listener, so the connection is refused and no HTTP status comes into it.
        const int port = LoopbackHttp::start(closed, thread, "closed");
        closed.stop();
        thread.join();
        HashedDownload download(
            network, QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port))),
            HashedDownload::Expected::atMost(1),
            [](const QByteArray&) -> std::optional<QString> { return std::nullopt; });
        const HashedDownload::Result result = QCoro::waitFor(download.run());
        QCOMPARE(result.failure, OptionalFailure(Failure::network));
        QCOMPARE(result.networkError, QNetworkReply::ConnectionRefusedError);
    }
};

// waitFor() runs a nested event loop and therefore needs the application object created here.
QTEST_MAIN(TestHashedDownload)
#include "tst_HashedDownload.moc"

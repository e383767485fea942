#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QNetworkAccessManager;

// One GET streamed into a sink while its SHA-256 is computed: the way every model file reaches
// this machine. The rules are the same for every caller: the answer must be HTTP with status 200
// (redirects are followed unless they lead somewhere less safe); a final response that announces
// a length the file cannot have, a body that grows past it, a sink that cannot take a piece or
// an abort stop the transfer at once. At most a bounded amount of data waits in memory.
// GUI thread only.
class HashedDownload {
public:
    // What the body must be: `bytes` long exactly (a file whose size is pinned), or at most
    // `bytes` long. A digest, when given (lower-case or upper-case hex), must match as well.
    struct Expected {
        qint64 bytes = 0;
        bool exact = true;
        std::optional<QByteArray> sha256;

        static Expected file(qint64 bytes, QByteArray sha256) {
            return {bytes, true, std::move(sha256)};
        }
        static Expected atMost(qint64 bytes) { return {bytes, false, std::nullopt}; }
    };

    // Takes one piece of the body; nothing, or why it could not be kept.
    using Sink = std::function<std::optional<QString>(const QByteArray& piece)>;
    // The bytes received so far, after each piece.
    using Progress = std::function<void(qint64 received)>;

    enum class Failure {
        httpStatus,  // a status other than 200 (`httpStatus`)
        notHttp,     // no HTTP status at all
        wrongLength, // an announced length (`announced`) or a body (`received`) of the wrong size
        tooLong,     // more than `bytes` arrived (`received`, at least)
        checksum,    // the digest differs (`sha256` holds what arrived)
        sink,        // the sink refused a piece (`detail`)
        network,     // the transfer failed (`networkError`, `detail`)
        aborted,     // abort() was called
    };

    struct Result {
        std::optional<Failure> failure; // nothing: the body arrived whole and checked
        int httpStatus = 0;             // 0 when the answer had none
        QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
        QString detail;
        qint64 received = 0;
        std::optional<qint64> announced; // the final response's Content-Length
        QByteArray sha256;               // lower-case hex of what arrived
    };

    HashedDownload(QNetworkAccessManager& network, QNetworkRequest request, Expected expected,
                   Sink sink, Progress progress = {});
    HashedDownload(const HashedDownload&) = delete;
    HashedDownload& operator=(const HashedDownload&) = delete;

    // Runs the transfer once; the object must stay alive until it ends.
    QCoro::Task<Result> run();
    // Stops a running transfer; its result is `aborted` unless it had already failed.
    void abort();

private:
    // Takes what the reply holds; false when the transfer must stop.
    bool take();
    void fail(Failure failure, QString detail = {});

    QNetworkAccessManager& m_network;
    QNetworkRequest m_request;
    Expected m_expected;
    Sink m_sink;
    Progress m_progress;
    QNetworkReply* m_reply = nullptr;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
    Result m_result;
};

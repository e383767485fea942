#include "transcription/HashedDownload.h"

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>

namespace {

// Memory held for data the sink has not taken yet.
constexpr qint64 kDownloadBufferBytes = 1 << 20;

// The length the final response announces. After a redirect the reply holds the headers of
// every response joined with commas ("0, 574041195"); the last one is the file's.
std::optional<qint64> announcedLength(const QNetworkReply& reply) {
    const QByteArray header = reply.rawHeader("Content-Length");
    if (header.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 length = header.split(',').last().trimmed().toLongLong(&ok);
    return ok && length >= 0 ? std::optional<qint64>(length) : std::nullopt;
}

std::optional<int> statusOf(const QNetworkReply& reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? std::optional<int>(status.toInt()) : std::nullopt;
}

} // namespace

HashedDownload::HashedDownload(QNetworkAccessManager& network, QNetworkRequest request,
                               Expected expected, Sink sink, Progress progress)
    : m_network(network)
    , m_request(std::move(request))
    , m_expected(std::move(expected))
    , m_sink(std::move(sink))
    , m_progress(std::move(progress)) {
    m_request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                           QNetworkRequest::NoLessSafeRedirectPolicy);
}

void HashedDownload::fail(Failure failure, QString detail) {
    if (m_result.failure)
        return;
    m_result.failure = failure;
    m_result.detail = std::move(detail);
    if (m_reply)
        m_reply->abort();
}

void HashedDownload::abort() {
    fail(Failure::aborted);
}

bool HashedDownload::take() {
    if (m_result.failure)
        return false;
    if (const std::optional<int> status = statusOf(*m_reply); status && *status != 200) {
        m_result.httpStatus = *status;
        fail(Failure::httpStatus);
        return false;
    }
    if (const std::optional<qint64> length = announcedLength(*m_reply)) {
        m_result.announced = length;
        if (m_expected.exact ? *length != m_expected.bytes : *length > m_expected.bytes) {
            fail(Failure::wrongLength);
            return false;
        }
    }
    const QByteArray data = m_reply->readAll();
    if (data.isEmpty())
        return true;
    if (m_result.received + data.size() > m_expected.bytes) {
        m_result.received += data.size();
        fail(m_expected.exact ? Failure::wrongLength : Failure::tooLong);
        return false;
    }
    if (std::optional<QString> refused = m_sink(data)) {
        fail(Failure::sink, std::move(*refused));
        return false;
    }
    m_hash.addData(data);
    m_result.received += data.size();
    if (m_progress)
        m_progress(m_result.received);
    return true;
}

QCoro::Task<HashedDownload::Result> HashedDownload::run() {
    QNetworkReply* const reply = m_network.get(m_request);
    m_reply = reply;
    reply->setReadBufferSize(kDownloadBufferBytes);
    const auto connection =
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { take(); });
    if (m_result.failure)
        reply->abort();
    co_await reply;
    QObject::disconnect(connection);
    // The reply can finish inside its own signals (take() aborts it from readyRead), and its
    // finished signal resumes this task there. Back in the event loop first, so that the caller,
    // which may drop the network manager and with it the reply as soon as this returns, never
    // runs inside them.
    co_await QCoro::sleepFor(std::chrono::milliseconds{0});
    const std::optional<int> status = statusOf(*reply);
    m_result.httpStatus = status.value_or(0);
    if (!m_result.failure) {
        if (reply->error() != QNetworkReply::NoError) {
            if (status && *status != 200) {
                m_result.failure = Failure::httpStatus;
            } else {
                m_result.failure = Failure::network;
                m_result.networkError = reply->error();
                m_result.detail = reply->errorString();
            }
        } else if (!status) {
            m_result.failure = Failure::notHttp;
        } else if (take() && m_expected.exact && m_result.received != m_expected.bytes) {
            m_result.failure = Failure::wrongLength;
        }
    }
    m_reply = nullptr;
    reply->deleteLater();
    m_result.sha256 = m_hash.result().toHex();
    if (!m_result.failure && m_expected.sha256 && m_result.sha256 != m_expected.sha256->toLower())
        m_result.failure = Failure::checksum;
    co_return m_result;
}

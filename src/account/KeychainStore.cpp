#include "account/KeychainStore.h"

#include <QLoggingCategory>
#include <QStringDecoder>
#include <QThread>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

Q_LOGGING_CATEGORY(lcKeychain, "com.murvane.mac.Keychain")

namespace {

using namespace std::chrono_literals;

// How long a keyring request may take before it counts as failed (an unlock prompt nobody
// answers, a keyring daemon that hangs).
constexpr auto requestTimeout = 15s;
constexpr int timedOutStatus = -1;

struct JobOutcome {
    int status = QKeychain::NoError; // the job's error, or timedOutStatus
    QString description;
    QByteArray data;
};

// Keyring jobs are asynchronous; they run on a thread of their own with its own event loop,
// and callers wait for the outcome, so no caller's event loop is re-entered.
QObject* workerAnchor() {
    static QObject* anchor = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("keychain"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        return object;
    }();
    return anchor;
}

JobOutcome run(std::function<QKeychain::Job*()> makeJob) {
    auto promise = std::make_shared<std::promise<JobOutcome>>();
    std::future<JobOutcome> future = promise->get_future();
    QMetaObject::invokeMethod(
        workerAnchor(),
        [makeJob = std::move(makeJob), promise] {
            QKeychain::Job* job = makeJob();
            job->setAutoDelete(false);
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [promise, job] {
                JobOutcome outcome{static_cast<int>(job->error()), job->errorString(), {}};
                if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(job))
                    outcome.data = read->binaryData();
                promise->set_value(outcome);
                job->deleteLater();
            });
            job->start();
        },
        Qt::QueuedConnection);
    if (future.wait_for(requestTimeout) != std::future_status::ready)
        return {timedOutStatus, QStringLiteral("The keyring did not answer in time."), {}};
    return future.get();
}

template <typename JobType> std::function<QKeychain::Job*()> jobFor(const QString& account) {
    return [account] {
        auto* job = new JobType(KeychainStore::service);
        job->setKey(account);
        return job;
    };
}

} // namespace

std::optional<QByteArray> KeychainStore::getBlob(const QString& account) {
    const JobOutcome outcome = run(jobFor<QKeychain::ReadPasswordJob>(account));
    if (outcome.status != QKeychain::NoError)
        return std::nullopt;
    return outcome.data;
}

std::optional<QString> KeychainStore::getKey(const QString& account) {
    const auto blob = getBlob(account);
    if (!blob)
        return std::nullopt;
    // Stateless: a value that ends inside a character is an error, not a character to come.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*blob);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<KeychainError> KeychainStore::setBlob(const QByteArray& data,
                                                    const QString& account) {
    if (data.isEmpty()) {
        remove(account);
        return std::nullopt;
    }
    // The Secret Service replaces an item with the same attributes in one step, so the old
    // value stays until the new one is stored.
    const JobOutcome outcome = run([account, data] {
        auto* job = new QKeychain::WritePasswordJob(KeychainStore::service);
        job->setKey(account);
        job->setBinaryData(data);
        return job;
    });
    if (outcome.status == QKeychain::NoError)
        return std::nullopt;
    qCCritical(lcKeychain, "Keychain setBlob[%s]: write failed (status=%d) %s",
               qUtf8Printable(account), outcome.status, qUtf8Printable(outcome.description));
    return KeychainError{KeychainError::Code::unhandled, outcome.status, outcome.description};
}

std::optional<KeychainError> KeychainStore::setKey(const QString& text, const QString& account) {
    return setBlob(text.toUtf8(), account);
}

void KeychainStore::remove(const QString& account) {
    run(jobFor<QKeychain::DeletePasswordJob>(account));
}

void KeychainStore::purgeLegacyEntries() {
    remove(QStringLiteral("groq-api-key"));
    remove(QStringLiteral("dashscope-api-key"));
}

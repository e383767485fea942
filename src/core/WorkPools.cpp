#include "core/WorkPools.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

QThreadPool& applicationPool(QPointer<QThreadPool>& pool, const char* name, int threads) {
    if (!pool) {
        // Without an application object (a tool that never makes one) the pool lives as long as
        // the process; its threads are not waited for at exit.
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setObjectName(QString::fromLatin1(name));
        pool->setMaxThreadCount(threads);
        // A thread that finished a long job is not kept waiting for the next one.
        pool->setExpiryTimeout(10'000);
    }
    return *pool;
}

} // namespace

namespace WorkPools {

QThreadPool& longJobs() {
    static QPointer<QThreadPool> pool;
    // A transcription, a model load and an install's hashing may all run at once even on a
    // machine with two cores; the threads mostly wait on the disk or on the engine's own threads.
    return applicationPool(pool, "com.murvane.mac.longJobs",
                           std::max(4, QThread::idealThreadCount()));
}

QThreadPool& fileWrites() {
    static QPointer<QThreadPool> pool;
    return applicationPool(pool, "com.murvane.mac.fileWrites", 1);
}

} // namespace WorkPools

#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <type_traits>
#include <utility>

// Hands work to another thread and gives its result as a future that a coroutine on the GUI
// thread can co_await without blocking. A future that is already finished when awaited
// resumes at once, so no result is lost to a race.
namespace OffThread {

// Runs work on the thread of context (queued behind what that thread already has to do).
template <typename Work> auto runIn(QObject* context, Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QMetaObject::invokeMethod(
        context,
        [promise, work = std::move(work)]() mutable {
            promise->addResult(work());
            promise->finish();
        },
        Qt::QueuedConnection);
    return future;
}

// Runs work on a new thread of the given name, which ends with it.
template <typename Work> auto runOnNewThread(const QString& name, Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    QThread* thread = QThread::create([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    thread->setObjectName(name);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

// Runs work on the given thread pool. The work must hold everything it uses by value.
template <typename Work> auto runOnPool(QThreadPool& pool, Work work) {
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    pool.start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
        // Let go of the result here, not whenever the pool deletes this job: the caller's future
        // is then its only holder.
        promise.reset();
    });
    return future;
}

// Runs work on the global thread pool, which serves short jobs a window waits for; long jobs go
// to WorkPools::longJobs().
template <typename Work> auto runOnPool(Work work) {
    return runOnPool(*QThreadPool::globalInstance(), std::move(work));
}

// Calls done with the future's result on receiver's thread once the future is finished, and
// never once receiver is destroyed. (QFuture::then with a context object reads that object from
// the worker thread, racing its destruction on its own thread; the watcher here is a child of
// receiver, so destroying receiver disconnects the delivery first.)
template <typename Result, typename Done>
void whenDone(QFuture<Result> future, QObject* receiver, Done done) {
    auto* watcher = new QFutureWatcher<Result>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::move(done)]() mutable {
                         watcher->deleteLater();
                         done(watcher->result());
                     });
    watcher->setFuture(std::move(future));
}

} // namespace OffThread

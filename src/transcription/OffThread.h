#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <type_traits>

// Runs a function on the global thread pool; the future (awaitable with QCoro) gives its result.
// The function must hold everything it uses by value.
template <typename Function>
QFuture<std::invoke_result_t<Function>> runOffThread(Function function) {
    using Result = std::invoke_result_t<Function>;
    auto promise = std::make_shared<QPromise<Result>>();
    promise->start();
    QFuture<Result> future = promise->future();
    QThreadPool::globalInstance()->start([promise, function = std::move(function)]() mutable {
        promise->addResult(function());
        promise->finish();
        // Let go of the result here, not whenever the pool deletes this job: the caller's future
        // is then its only holder.
        promise.reset();
    });
    return future;
}

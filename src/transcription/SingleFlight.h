#pragma once

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// Runs at most one operation at a time and lets callers with the same key share it. A caller
// with another key waits until the running operation ends (whatever its outcome) and then
// looks again. Used on one thread (the GUI thread) only.
//
// The running operation belongs to no caller: a caller that stops waiting neither cancels nor
// shortens it.
template <typename Key, typename Outcome> class SingleFlight {
public:
    using Operation = std::function<QCoro::Task<Outcome>()>;

    SingleFlight()
        : m_state(std::make_shared<State>()) {}

    // True while an operation for the key runs.
    [[nodiscard]] bool isRunning(const Key& key) const {
        return m_state->inFlight && m_state->inFlight->key == key;
    }

    // Ends with the outcome of the operation that the caller started or joined.
    QCoro::Task<Outcome> run(Key key, Operation operation) {
        return run(m_state, std::move(key), std::move(operation));
    }

private:
    struct Flight {
        Key key;
        QUuid id;
        QFuture<Outcome> done;
    };
    struct State {
        std::optional<Flight> inFlight;
    };

    static QCoro::Task<Outcome> run(std::shared_ptr<State> state, Key key, Operation operation) {
        while (state->inFlight && !(state->inFlight->key == key)) {
            const QFuture<Outcome> other = state->inFlight->done;
            co_await other;
        }
        if (state->inFlight) {
            const QFuture<Outcome> same = state->inFlight->done;
            co_return co_await same;
        }
        // Nothing may suspend between the look above and this store, so two callers never both
        // start an operation.
        auto promise = std::make_shared<QPromise<Outcome>>();
        promise->start();
        const QUuid id = QUuid::createUuid();
        const QFuture<Outcome> done = promise->future();
        state->inFlight = Flight{std::move(key), id, done};
        execute(state, id, std::move(operation), promise);
        co_return co_await done;
    }

    static QCoro::Task<> execute(std::weak_ptr<State> state, QUuid id, Operation operation,
                                 std::shared_ptr<QPromise<Outcome>> promise) {
        Outcome outcome = co_await operation();
        if (const auto alive = state.lock(); alive && alive->inFlight && alive->inFlight->id == id)
            alive->inFlight.reset();
        promise->addResult(std::move(outcome));
        promise->finish();
    }

    std::shared_ptr<State> m_state;
};

#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace SignalWaitDetail {

template <typename... Args> struct Value { using type = std::tuple<std::remove_cvref_t<Args>...>; };
template <typename Arg> struct Value<Arg> { using type = std::remove_cvref_t<Arg>; };

} // namespace SignalWaitDetail

// Waits in a coroutine for the next emission of a signal, at most `bound` (none when negative):
//
//     SignalWait finished(session, &WebSignInSession::finished);
//     const std::optional<AccountError> error = co_await finished;
//
// The wait owns one connection from its making to its end and keeps the first emission only;
// it resumes the coroutine from the event loop, never inside the emitter. Every delivery goes
// to a receiver of the wait's own, deleted with the wait together with whatever the event loop
// still holds for it: a signal emitted again and again before the first emission is delivered,
// or after the wait is gone, never reaches freed memory. (QCoro's qCoro(object, &signal)
// connects each awaiter anew and queues every emission to it, even after it is destroyed.)
//
// Awaiting gives the signal's argument (a tuple for several; for none, std::tuple<>), or
// nothing when the bound passed first (or the sender was null). Once the sender is destroyed
// the coroutine is never resumed, not even for an emission or a bound before: whatever owned
// the sender, the coroutine's own object included, may be gone with it. Make the wait a named
// variable and co_await that; one co_await per wait. Same thread as the awaiting coroutine.
template <typename... Args> class SignalWait {
public:
    using Value = typename SignalWaitDetail::Value<Args...>::type;

    template <typename Sender, typename Class>
    SignalWait(Sender* sender, void (Class::*signal)(Args...),
               std::chrono::milliseconds bound = std::chrono::milliseconds(-1))
        : m_receiver(std::make_unique<QObject>())
        , m_sender(sender) {
        static_assert(std::is_base_of_v<Class, Sender>);
        if (!sender) {
            m_done = true;
            return;
        }
        m_connection = QObject::connect(sender, signal, m_receiver.get(),
                                        [this](const std::remove_cvref_t<Args>&... args) {
                                            if (!m_done) {
                                                m_value.emplace(args...);
                                                finish();
                                            }
                                        });
        if (bound.count() >= 0) {
            auto* timer = new QTimer(m_receiver.get());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, m_receiver.get(), [this] { finish(); });
            timer->start(bound);
        }
    }

    SignalWait(const SignalWait&) = delete;
    SignalWait& operator=(const SignalWait&) = delete;

    // Drops the connections and every delivery still queued for this wait.
    ~SignalWait() = default;

    // The awaiter refers to the wait, which never moves: GCC 12 copies an awaitable that is
    // its own awaiter.
    struct Awaiter {
        SignalWait* wait;
        bool await_ready() const noexcept { return wait->m_done; }
        void await_suspend(std::coroutine_handle<> awaiting) noexcept {
            wait->m_awaiting = awaiting;
        }
        std::optional<Value> await_resume() { return std::move(wait->m_value); }
    };
    Awaiter operator co_await() & noexcept { return Awaiter{this}; }

private:
    void finish() {
        if (m_done)
            return;
        m_done = true;
        QObject::disconnect(m_connection);
        if (!m_awaiting)
            return; // not awaited yet: await_ready() lets it through
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this] {
                if (m_sender)
                    std::exchange(m_awaiting, {}).resume();
            },
            Qt::QueuedConnection);
    }

    std::unique_ptr<QObject> m_receiver;
    QPointer<QObject> m_sender;
    QMetaObject::Connection m_connection;
    std::optional<Value> m_value;
    std::coroutine_handle<> m_awaiting;
    bool m_done = false;
};

template <typename Sender, typename Class, typename... Args>
SignalWait(Sender*, void (Class::*)(Args...)) -> SignalWait<Args...>;
template <typename Sender, typename Class, typename... Args>
SignalWait(Sender*, void (Class::*)(Args...), std::chrono::milliseconds) -> SignalWait<Args...>;

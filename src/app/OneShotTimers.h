#pragma once

#include <chrono>
#include <functional>
#include <memory>

// Single-shot timers on the GUI thread. The coordinator's pill timers go through this, so that
// tests can drive time instead of waiting for it.
class OneShotTimers {
public:
    using Duration = std::chrono::milliseconds;

    // A started timer. Destroying it cancels it: a cancelled timer never runs its action.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~OneShotTimers() = default;

    // Timers of the event loop on a monotonic clock.
    static OneShotTimers& system();

    // Runs `fire` once, `delay` from now, unless the handle is destroyed first.
    [[nodiscard]] virtual std::unique_ptr<Handle> start(Duration delay,
                                                        std::function<void()> fire) = 0;
};

#pragma once

#include "core/CancellationToken.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The coordinator's one processing run. A run that is started becomes the current one; a
// cancel reaches the current run through its token and forgets it. A run that ends clears the
// slot only while it still holds that run, never a newer one. GUI thread only.
class CurrentTask {
public:
    using Body = std::function<QCoro::Task<>(CancellationToken)>;

    // Starts `body` as the current run (with a token of its own) and returns when it has ended.
    QCoro::Task<> run(Body body);
    // Cancels the current run's token, if there is a run, and forgets it.
    void cancel();
    bool isSet() const { return m_slot->current.has_value(); }

private:
    struct Run {
        quint64 id = 0;
        CancellationToken token;
    };
    // Shared with the runs, so that a run ending after its owner is gone touches nothing.
    struct Slot {
        std::optional<Run> current;
        quint64 nextId = 1;
    };

    std::shared_ptr<Slot> m_slot = std::make_shared<Slot>();
};

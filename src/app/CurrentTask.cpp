/*
 * Starts each body under a new id and token, then finds the slot again through a weak pointer,
 * since the owner may be gone after the await.
 */
#include "app/CurrentTask.h"

QCoro::Task<> CurrentTask::run(Body body) {
    const std::weak_ptr<Slot> weakSlot = m_slot;
    const Run run{m_slot->nextId++, CancellationToken()};
    m_slot->current = run;
    QCoro::Task<> task = body(run.token);
    co_await task;
    const std::shared_ptr<Slot> slot = weakSlot.lock();
    if (slot && slot->current && slot->current->id == run.id)
        slot->current.reset();
}

void CurrentTask::cancel() {
    if (m_slot->current)
        m_slot->current->token.cancel();
    m_slot->current.reset();
}

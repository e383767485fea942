/*
 * Keeps started timers as shared entries and fires them from advance(), on the caller's thread.
 */
#include "fakes/ManualTimers.h"

#include <algorithm>

class ManualTimers::EntryHandle : public OneShotTimers::Handle {
public:
    explicit EntryHandle(std::shared_ptr<Entry> entry)
        : m_entry(std::move(entry)) {}
    // Cancelling only clears the flag; the entry stays in the list until advance() sweeps it out.
    ~EntryHandle() override { m_entry->live = false; }

private:
    std::shared_ptr<Entry> m_entry;
};

std::unique_ptr<OneShotTimers::Handle> ManualTimers::start(Duration delay,
                                                           std::function<void()> fire) {
    auto entry = std::make_shared<Entry>(Entry{m_now + delay, std::move(fire)});
    m_entries.append(entry);
    return std::make_unique<EntryHandle>(entry);
}

void ManualTimers::advance(Duration by) {
    const Duration target = m_now + by;
    for (;;) {
        // The search starts afresh on each pass because a callback may start or cancel timers. On
        // equal due times the one started first wins.
        std::shared_ptr<Entry> next;
        for (const auto& entry : std::as_const(m_entries)) {
            if (entry->live && entry->due <= target && (!next || entry->due < next->due))
                next = entry;
        }
        if (!next)
            break;
        // The clock stands at the due time during the callback: in advance(10), a timer due at 4
        // that starts another of 3 sees that one run at 7.
        m_now = next->due;
        next->live = false;
        next->fire();
    }
    m_now = target;
    m_entries.removeIf([](const auto& entry) { return !entry->live; });
}

int ManualTimers::pendingCount() const {
    return static_cast<int>(std::count_if(m_entries.cbegin(), m_entries.cend(),
                                          [](const auto& entry) { return entry->live; }));
}

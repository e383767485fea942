/*
 * Maps recording ids to confirmation objects, made on first use and dropped by keepOnly, and
 * passes on their changes tagged with the id.
 */
#include "ui/transcripts/RowCopyStates.h"

#include "ui/kit/CopyConfirmation.h"

RowCopyStates::RowCopyStates(OneShotTimers& timers, QObject* parent)
    : QObject(parent)
    , m_timers(timers) {}

void RowCopyStates::confirm(const QUuid& id) {
    // The reference points into the hash, so storing the new object through it fills the entry
    // just inserted as null.
    CopyConfirmation*& state = m_states[id];
    if (!state) {
        state = new CopyConfirmation(m_timers, this);
        connect(state, &CopyConfirmation::changed, this, [this, id] { emit changed(id); });
    }
    state->confirm();
}

bool RowCopyStates::justCopied(const QUuid& id) const {
    // A lookup with value adds no entry for an unknown id.
    const CopyConfirmation* state = m_states.value(id);
    return state && state->justCopied();
}

double RowCopyStates::progress(const QUuid& id) const {
    const CopyConfirmation* state = m_states.value(id);
    return state ? state->progress() : 0.0;
}

void RowCopyStates::keepOnly(const QSet<QUuid>& shown) {
    for (auto it = m_states.begin(); it != m_states.end();) {
        if (shown.contains(it.key())) {
            ++it;
            continue;
        }
        it.value()->deleteLater();
        it = m_states.erase(it);
    }
}

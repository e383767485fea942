/*
 * Caches formats by id for the signed-in user. warmIfNeeded() fills the cache through merge(), and
 * reset() empties it and cuts off a load still running.
 */
#include "account/PromptCatalog.h"

#include "service/MurvaneAPI.h"

PromptCatalog::PromptCatalog(MurvaneAPI& api, QObject* parent)
    : QObject(parent)
    , m_api(api) {}

PromptCatalog& PromptCatalog::shared() {
    static PromptCatalog* instance = new PromptCatalog(MurvaneAPI::shared());
    return *instance;
}

std::optional<V2Prompt> PromptCatalog::prompt(const QString& id) const {
    const auto it = m_byID.constFind(id);
    if (it == m_byID.constEnd())
        return std::nullopt;
    return *it;
}

void PromptCatalog::merge(const QList<V2Prompt>& prompts) {
    for (const V2Prompt& prompt : prompts) {
        // Inserted before the signal, so a slot can already look the format up.
        m_byID.insert(prompt.id, prompt);
        emit promptStored(prompt.id);
    }
}

QCoro::Task<void> PromptCatalog::warmIfNeeded(QString token) {
    if (m_didWarm)
        co_return;
    // Set before the first await, so a second call during the load returns early.
    m_didWarm = true;
    emit didWarmChanged();
    // A copy of its own, because reset() replaces the member: reading m_warmCancel after an await
    // would find the new, uncancelled token.
    const CancellationToken cancel = m_warmCancel;
    auto list = m_api.getAllPrompts(token, PromptQuery{}, cancel);
    auto custom = m_api.getAllCustomPrompts(token, std::nullopt, cancel);
    const APIResult<QList<V2Prompt>> listed = co_await list;
    if (listed.ok() && !cancel.isCancelled())
        merge(listed.value());
    const APIResult<QList<V2Prompt>> customised = co_await custom;
    if (customised.ok() && !cancel.isCancelled())
        merge(customised.value());
    // A cancelled load leaves the flag alone, as it may by then belong to a newer warm-up.
    if ((!listed.ok() || !customised.ok()) && !cancel.isCancelled()) {
        m_didWarm = false; // a network blip at launch must not leave the formats unnamed
        emit didWarmChanged();
    }
}

void PromptCatalog::reset() {
    m_warmCancel.cancel();
    m_warmCancel = CancellationToken();
    m_byID.clear();
    if (m_didWarm) {
        m_didWarm = false;
        emit didWarmChanged();
    }
}

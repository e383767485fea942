/*
 * Reads are answered from memory and reach the keyring only for an item not yet known. A store
 * goes the other way: both keyring writes come first, and memory changes only once they have
 * succeeded, so an early return on failure leaves the remembered pair as it was.
 */
#include "account/SessionTokens.h"

SessionTokens::SessionTokens(KeyWriter write)
    : m_write(std::move(write)) {}

std::optional<QString> SessionTokens::read(Item& item) {
    // A known item may hold no value: after a store without a refresh token, this answers "none"
    // without asking the keyring again.
    if (item.known)
        return item.value;
    std::optional<QString> value = KeychainStore::getKey(item.account);
    if (!value || value->isEmpty())
        return std::nullopt;
    remember(item, value);
    return value;
}

void SessionTokens::remember(Item& item, const std::optional<QString>& value) {
    item.known = true;
    item.value = value;
}

std::optional<QString> SessionTokens::accessToken() {
    if (!m_access.known && read(m_access))
        read(m_refresh); // with it, so that a later rotation does not depend on the keyring
    return m_access.value;
}

std::optional<QString> SessionTokens::refreshToken() {
    return read(m_refresh);
}

std::optional<KeychainError> SessionTokens::store(const QString& token,
                                                  const std::optional<QString>& refreshToken) {
    // Fetched before the write below replaces it; it is needed only if the second write fails.
    const std::optional<QString> previousToken = accessToken();
    if (auto error = m_write(token, m_access.account))
        return error;
    if (!refreshToken || refreshToken->isEmpty()) {
        KeychainStore::remove(m_refresh.account);
        remember(m_access, token);
        remember(m_refresh, std::nullopt);
        return std::nullopt;
    }
    if (auto error = m_write(*refreshToken, m_refresh.account)) {
        if (previousToken)
            m_write(*previousToken, m_access.account);
        else
            KeychainStore::remove(m_access.account);
        return error;
    }
    remember(m_access, token);
    remember(m_refresh, refreshToken);
    return std::nullopt;
}

void SessionTokens::clear() {
    for (Item* item : {&m_access, &m_refresh}) {
        KeychainStore::remove(item->account);
        // Back to unknown, not to "known to be absent", so the next read asks the keyring.
        item->known = false;
        item->value.reset();
    }
}

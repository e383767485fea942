#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The failure of a keychain write: the Secret Service's status and its description.
struct KeychainError {
    enum class Code { unhandled };
    Code code = Code::unhandled;
    int status = 0;
    QString description;
};

// The application's secrets (tokens, cached profile) in the desktop's Secret Service, as items
// of the service "com.murvane.mac" told apart by account name. Synchronous and stateless: every
// read goes to the keyring, so what one part writes the others see at once. There is no
// plain-text fallback: without a usable keyring, writes fail and reads find nothing.
class KeychainStore {
public:
    static inline const QString service = QStringLiteral("com.murvane.mac");
    static inline const QString accessTokenAccount = QStringLiteral("hdh-feqf-ikwpy");
    static inline const QString refreshTokenAccount = QStringLiteral("mrv-refresh-token");
    static inline const QString cachedProfileAccount = QStringLiteral("mrv-cached-profile");

    // The item's bytes, or nothing (missing item, no keyring, any error).
    static std::optional<QByteArray> getBlob(const QString& account);
    // The item as UTF-8 text; nothing when missing or not valid UTF-8.
    static std::optional<QString> getKey(const QString& account);

    // Replaces the item; empty bytes remove it. A failed write leaves the previous value.
    static std::optional<KeychainError> setBlob(const QByteArray& data, const QString& account);
    // Replaces the item with the text's UTF-8 bytes; the empty string removes it.
    static std::optional<KeychainError> setKey(const QString& text, const QString& account);

    // Removes the item; never fails.
    static void remove(const QString& account);

    // Removes items that earlier versions kept ("groq-api-key", "dashscope-api-key").
    static void purgeLegacyEntries();
};

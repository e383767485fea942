#pragma once

#include "service/V2Me.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The signed-in user's profile as the application keeps it, and its cached JSON form.
struct UserProfile {
    QString id;
    QString name;  // empty when the service gave none
    QString email; // empty when the service gave none
    std::optional<QString> avatarURL;
    std::optional<QString> defaultPromptID;
    std::optional<bool> refineTranscript;

    // From a "user/me" reply; `apiBase` serves only the picture address ("user/avatar/<id>").
    static UserProfile fromMe(const V2Me& me, const QUrl& apiBase);

    // The cached JSON (compact): "_id", "name", "email" always, the optional fields only when
    // present.
    [[nodiscard]] QByteArray toJson() const;
    // Fails only when the bytes are not a JSON object or "_id" is not a string.
    static std::optional<UserProfile> fromJson(const QByteArray& bytes);

    bool operator==(const UserProfile&) const = default;
};

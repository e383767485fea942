#pragma once

#include <QJsonValue>
#include <QString>

#include <optional>

// The user object of the service's "user/me" reply. Only "_id" is required; every other
// member that is missing, null or of another type reads as none.
struct V2Me {
    struct PromptRef {
        std::optional<QString> id;
        bool operator==(const PromptRef&) const = default;
    };

    QString id;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> socialPic;
    std::optional<QString> pic;
    std::optional<bool> refineTranscript;
    // "defaultPrompt" as an object with an optional "_id", or as a plain identifier string.
    std::optional<PromptRef> defaultPrompt;

    static std::optional<V2Me> fromJson(const QJsonValue& value);
    bool operator==(const V2Me&) const = default;
};

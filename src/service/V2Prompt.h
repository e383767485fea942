#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One format (AI prompt) of the service, identified by `id` (JSON "_id").
struct V2Prompt {
    QString id;
    QString title;
    std::optional<QString> description;
    std::optional<QString> info;
    std::optional<QString> emoji;
    bool isFavourite = false;
    bool isCustom = false;
    std::optional<QString> catId;

    // `info` when it is not empty, else `description` when it is not empty, else none.
    [[nodiscard]] std::optional<QString> cardSubtitle() const;

    static std::optional<V2Prompt> fromJson(const QJsonValue& value);
    // An array of formats; one malformed element fails the whole list.
    static std::optional<QList<V2Prompt>> listFromJson(const QJsonValue& value);
    bool operator==(const V2Prompt&) const = default;
};

size_t qHash(const V2Prompt& prompt, size_t seed = 0);

#pragma once

#include <QHashFunctions>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// One category of formats, identified by `id` (JSON "_id").
struct V2PromptCategory {
    QString id;
    QString title;
    QString identifier;
    qint64 priority = 0;
    std::optional<QString> emoji;

    static std::optional<V2PromptCategory> fromJson(const QJsonValue& value);
    // An array of categories in the order received; one malformed element fails the list.
    static std::optional<QList<V2PromptCategory>> listFromJson(const QJsonValue& value);
    bool operator==(const V2PromptCategory&) const = default;
};

size_t qHash(const V2PromptCategory& category, size_t seed = 0);

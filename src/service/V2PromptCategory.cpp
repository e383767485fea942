/*
 * Decodes categories of formats from the service's JSON and hashes them over the members that
 * equality compares.
 */
#include "service/V2PromptCategory.h"

#include "service/WireJson.h"

std::optional<V2PromptCategory> V2PromptCategory::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = WireJson::requiredString(object, QStringLiteral("_id"));
    const auto title = WireJson::requiredString(object, QStringLiteral("title"));
    const auto identifier = WireJson::requiredString(object, QStringLiteral("identifier"));
    // The priority must be a whole number: 2 is accepted, while 2.5 or the string "2" fails the
    // category.
    const auto priority = WireJson::requiredInt64(object, QStringLiteral("priority"));
    const auto emoji = WireJson::optionalString(object, QStringLiteral("emoji"));
    if (!id || !title || !identifier || !priority || !emoji.ok)
        return std::nullopt;
    // Filled by position: the first three are all strings, so a changed member order in the struct
    // would mix them up without a compile error.
    return V2PromptCategory{*id, *title, *identifier, *priority, emoji.value};
}

std::optional<QList<V2PromptCategory>> V2PromptCategory::listFromJson(const QJsonValue& value) {
    return WireJson::listOf<V2PromptCategory>(value);
}

size_t qHash(const V2PromptCategory& category, size_t seed) {
    // The presence of the emoji is hashed apart from its text, so that none differs from an empty
    // string.
    seed = qHashMulti(seed, category.id, category.title, category.identifier, category.priority,
                      category.emoji.has_value());
    return category.emoji ? qHash(*category.emoji, seed) : seed;
}

/*
 * Decodes formats from the service's JSON, picks the subtitle for a card and hashes formats for
 * use as keys. Decoding reads every member first and tests the results together, so a format is
 * built only when all of them are acceptable.
 */
#include "service/V2Prompt.h"

#include "service/WireJson.h"

namespace {

// Mixes in whether there is a value before the value itself, because none and an empty string
// compare unequal and should not hash alike by design.
size_t hashOptional(const std::optional<QString>& value, size_t seed) {
    seed = qHashMulti(seed, value.has_value());
    return value ? qHash(*value, seed) : seed;
}

} // namespace

std::optional<QString> V2Prompt::cardSubtitle() const {
    if (info && !info->isEmpty())
        return info;
    if (description && !description->isEmpty())
        return description;
    return std::nullopt;
}

std::optional<V2Prompt> V2Prompt::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto id = WireJson::requiredString(object, QStringLiteral("_id"));
    const auto title = WireJson::requiredString(object, QStringLiteral("title"));
    const auto description = WireJson::optionalString(object, QStringLiteral("description"));
    const auto info = WireJson::optionalString(object, QStringLiteral("info"));
    const auto emoji = WireJson::optionalString(object, QStringLiteral("emoji"));
    const auto isFavourite = WireJson::requiredBool(object, QStringLiteral("isFavourite"));
    const auto isCustom = WireJson::requiredBool(object, QStringLiteral("isCustom"));
    const auto catId = WireJson::optionalString(object, QStringLiteral("catId"));
    // For the optional members only `ok` counts: a missing emoji passes as none, while a number in
    // its place rejects the format.
    if (!id || !title || !description.ok || !info.ok || !emoji.ok || !isFavourite || !isCustom ||
        !catId.ok)
        return std::nullopt;
    // The values are matched by position, so they must follow the order of the struct's members;
    // swapping two optional strings would still compile.
    return V2Prompt{*id,         *title,       description.value, info.value,
                    emoji.value, *isFavourite, *isCustom,         catId.value};
}

std::optional<QList<V2Prompt>> V2Prompt::listFromJson(const QJsonValue& value) {
    return WireJson::listOf<V2Prompt>(value);
}

// Covers the same members as operator==, so changing the favourite flag also changes the key.
size_t qHash(const V2Prompt& prompt, size_t seed) {
    seed = qHashMulti(seed, prompt.id, prompt.title);
    seed = hashOptional(prompt.description, seed);
    seed = hashOptional(prompt.info, seed);
    seed = hashOptional(prompt.emoji, seed);
    seed = qHashMulti(seed, prompt.isFavourite, prompt.isCustom);
    return hashOptional(prompt.catId, seed);
}

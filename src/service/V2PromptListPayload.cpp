/*
 * Decodes one page of formats with its paging values, and gives nothing unless every member is
 * present and well formed.
 */
#include "service/V2PromptListPayload.h"

#include "service/WireJson.h"

#include <QJsonObject>

std::optional<V2PromptListPayload> V2PromptListPayload::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // A missing member arrives as undefined and fails as a non-array; an empty array is a valid
    // page without formats.
    const auto prompts = V2Prompt::listFromJson(object.value(QStringLiteral("prompts")));
    const auto total = WireJson::requiredInt64(object, QStringLiteral("total"));
    const auto page = WireJson::requiredInt64(object, QStringLiteral("page"));
    const auto limit = WireJson::requiredInt64(object, QStringLiteral("limit"));
    const auto hasMore = WireJson::requiredBool(object, QStringLiteral("hasMore"));
    if (!prompts || !total || !page || !limit || !hasMore)
        return std::nullopt;
    return V2PromptListPayload{*prompts, *total, *page, *limit, *hasMore};
}

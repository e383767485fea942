/*
 * Decodes background process entries from JSON, singly or as a list, and gives nothing when an
 * entry is malformed.
 */
#include "service/V2BackgroundProcess.h"

#include "service/WireJson.h"

std::optional<V2BackgroundProcess> V2BackgroundProcess::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto noteId = WireJson::requiredString(object, QStringLiteral("noteId"));
    const auto status = WireJson::requiredString(object, QStringLiteral("status"));
    // Both members are required; an entry with a "noteId" but no "status" is rejected whole.
    if (!noteId || !status)
        return std::nullopt;
    return V2BackgroundProcess{*noteId, *status};
}

std::optional<QList<V2BackgroundProcess>>
V2BackgroundProcess::listFromJson(const QJsonValue& value) {
    return WireJson::listOf<V2BackgroundProcess>(value);
}

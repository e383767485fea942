/*
 * Turns a destination into a JSON object and back; fromJson() demands both keys that toJson()
 * writes, so the names must change together.
 */
#include "core/DeliveryDestination.h"

QJsonObject DeliveryDestination::toJson() const {
    return QJsonObject{{QStringLiteral("bundleID"), bundleID},
                       {QStringLiteral("appName"), appName}};
}

std::optional<DeliveryDestination> DeliveryDestination::fromJson(const QJsonObject& object) {
    const QJsonValue bundle = object.value(QStringLiteral("bundleID"));
    const QJsonValue name = object.value(QStringLiteral("appName"));
    // An empty string passes, while a missing, null or numeric member rejects the whole object.
    if (!bundle.isString() || !name.isString())
        return std::nullopt;
    return DeliveryDestination{bundle.toString(), name.toString()};
}

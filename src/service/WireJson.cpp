/*
 * Reads typed members out of the service's JSON objects and unwraps the reply around them. Each
 * reader tests the JSON type before converting, because Qt's conversions return a default such as
 * an empty string or false on a mismatch, which would look like real data.
 */
#include "service/WireJson.h"

#include "core/CheckedNumber.h"

#include <QJsonDocument>

#include <cmath>

namespace WireJson {

std::optional<QString> requiredString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> requiredBool(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> requiredInt64(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Rejects fractions before the conversion: 2.5 gives none, while 3.0 goes on as 3.
    if (std::trunc(number) != number)
        return std::nullopt;
    return CheckedNumber::toInteger<qint64>(number);
}

// Keeps absence apart from failure: missing or null is ok without a value, another type is not ok,
// and an empty string is a value.
Field<QString> optionalString(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {true, std::nullopt};
    if (!value.isString())
        return {false, std::nullopt};
    return {true, value.toString()};
}

std::optional<QString> lenientString(const QJsonObject& object, const QString& key) {
    // The same read as a required string; only what the caller makes of none differs.
    return requiredString(object, key);
}

std::optional<QJsonValue> envelopePayload(const QByteArray& body) {
    // Text that does not parse gives a null document, which fails the object test just as a
    // top-level array does.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return std::nullopt;
    const QJsonValue payload = document.object().value(QStringLiteral("d"));
    // Any other payload is passed on whatever its type, even false or 0, so the decoder has to
    // check it.
    if (payload.isUndefined() || payload.isNull())
        return std::nullopt;
    return payload;
}

} // namespace WireJson

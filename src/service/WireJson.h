#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// Strict reading of the service's JSON: member names match exactly; a required member that
// is missing, null or of another JSON type fails; an optional member may be missing or null
// but fails when it holds another type.
namespace WireJson {

// A field that decoded (possibly absent) or the failure of its object.
template <typename T> struct Field {
    bool ok = false;
    std::optional<T> value;
};

std::optional<QString> requiredString(const QJsonObject& object, const QString& key);
std::optional<bool> requiredBool(const QJsonObject& object, const QString& key);
// A JSON number with an integer value that fits 64 bits.
std::optional<qint64> requiredInt64(const QJsonObject& object, const QString& key);
Field<QString> optionalString(const QJsonObject& object, const QString& key);

// A string member, or nothing when it is missing, null or not a string (never a failure).
std::optional<QString> lenientString(const QJsonObject& object, const QString& key);

// An array whose every element decodes with T::fromJson; one that does not fails the list.
template <typename T> std::optional<QList<T>> listOf(const QJsonValue& value) {
    if (!value.isArray())
        return std::nullopt;
    QList<T> items;
    for (const QJsonValue& element : value.toArray()) {
        std::optional<T> item = T::fromJson(element);
        if (!item)
            return std::nullopt;
        items.append(std::move(*item));
    }
    return items;
}

// The member "d" of a reply object, or nothing when the body is not such an object.
std::optional<QJsonValue> envelopePayload(const QByteArray& body);

} // namespace WireJson

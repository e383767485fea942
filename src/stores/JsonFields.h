#pragma once

#include "core/DeliveryDestination.h"
#include "stores/JsonValue.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>
#include <string_view>

// Reads the members of one record of a store's JSON file. Required members must be present
// with the right type; optional ones may be missing or null (then absent) but must otherwise
// have the right type; members of other names are ignored. The first problem met is kept and
// makes `ok()` false; later reads then return empty values.
class JsonFields {
public:
    // `object` must outlive the reader.
    explicit JsonFields(const JsonValue& object);

    QString requiredString(std::string_view name);
    bool requiredBool(std::string_view name);
    qint64 requiredInteger(std::string_view name);
    // The 36-character hyphenated form, in either case.
    QUuid requiredUuid(std::string_view name);
    // The form of IsoDate.
    QDateTime requiredDate(std::string_view name);
    // The member's value, which must be an object.
    const JsonValue* requiredObject(std::string_view name);

    // optionalString for a text that many records repeat (a language code): equal texts share
    // one copy, so a list of tens of thousands holds few and copies of it touch few.
    std::optional<QString> optionalRepeatedString(std::string_view name);
    std::optional<QString> optionalString(std::string_view name);
    std::optional<bool> optionalBool(std::string_view name);
    std::optional<qint64> optionalInteger(std::string_view name);
    std::optional<double> optionalNumber(std::string_view name);
    // {"appName": ..., "bundleID": ...}, both required strings.
    std::optional<DeliveryDestination> optionalDestination(std::string_view name);

    bool ok() const { return m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }
    void fail(const QString& problem);

    // The identifier as written: hyphenated, upper case.
    static QString uuidText(const QUuid& id);
    // Writes a destination as its two members.
    static void writeDestination(JsonWriter& writer, const DeliveryDestination& destination);

private:
    // The member, or nullptr when it is missing or null.
    const JsonValue* present(std::string_view name) const;
    const JsonValue* required(std::string_view name);
    // The value when it has the type; records a problem otherwise.
    const JsonValue* typed(const JsonValue* value, JsonValue::Type type, std::string_view name,
                           const char* what);

    const JsonValue& m_object;
    QString m_problem;
};

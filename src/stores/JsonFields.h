#pragma once

#include "core/DeliveryDestination.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

// Reads the members of one record of a store's JSON file. Required members must be present
// with the right type; optional ones may be missing or null (then absent) but must otherwise
// have the right type. The first problem met is kept and makes `ok()` false; later reads then
// return empty values.
class JsonFields {
public:
    explicit JsonFields(const QJsonObject& object)
        : m_object(object) {}

    QString requiredString(QLatin1String name);
    bool requiredBool(QLatin1String name);
    qint64 requiredInteger(QLatin1String name);
    // The 36-character hyphenated form, in either case.
    QUuid requiredUuid(QLatin1String name);
    // The form of IsoDate.
    QDateTime requiredDate(QLatin1String name);
    QJsonObject requiredObject(QLatin1String name);

    std::optional<QString> optionalString(QLatin1String name);
    std::optional<bool> optionalBool(QLatin1String name);
    std::optional<qint64> optionalInteger(QLatin1String name);
    std::optional<double> optionalNumber(QLatin1String name);
    std::optional<DeliveryDestination> optionalDestination(QLatin1String name);

    bool ok() const { return m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }
    void fail(const QString& problem);

    // The identifier as written: hyphenated, upper case.
    static QString uuidText(const QUuid& id);

private:
    // The member, or an undefined value when it is missing or null.
    QJsonValue present(QLatin1String name) const;
    QJsonValue required(QLatin1String name);
    std::optional<qint64> integerOf(const QJsonValue& value, QLatin1String name);

    QJsonObject m_object;
    QString m_problem;
};

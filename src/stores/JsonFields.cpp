#include "stores/JsonFields.h"

#include "stores/IsoDate.h"

void JsonFields::fail(const QString& problem) {
    if (m_problem.isEmpty())
        m_problem = problem;
}

QString JsonFields::uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonValue JsonFields::present(QLatin1String name) const {
    const QJsonValue value = m_object.value(name);
    return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
}

QJsonValue JsonFields::required(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        fail(QStringLiteral("missing member \"%1\"").arg(name));
    return value;
}

QString JsonFields::requiredString(QLatin1String name) {
    const QJsonValue value = required(name);
    if (!value.isUndefined() && !value.isString())
        fail(QStringLiteral("member \"%1\" is not a string").arg(name));
    return ok() ? value.toString() : QString();
}

bool JsonFields::requiredBool(QLatin1String name) {
    const QJsonValue value = required(name);
    if (!value.isUndefined() && !value.isBool())
        fail(QStringLiteral("member \"%1\" is not true or false").arg(name));
    return ok() && value.toBool();
}

std::optional<qint64> JsonFields::integerOf(const QJsonValue& value, QLatin1String name) {
    // toInteger answers its default for anything that is not a whole number in range; two
    // different defaults tell such a value from a genuine one.
    const qint64 low = value.toInteger(0);
    if (!value.isDouble() || low != value.toInteger(1)) {
        fail(QStringLiteral("member \"%1\" is not an integer").arg(name));
        return std::nullopt;
    }
    return low;
}

qint64 JsonFields::requiredInteger(QLatin1String name) {
    const QJsonValue value = required(name);
    if (!ok())
        return 0;
    return integerOf(value, name).value_or(0);
}

QUuid JsonFields::requiredUuid(QLatin1String name) {
    const QString text = requiredString(name);
    if (!ok())
        return {};
    const QUuid id = QUuid::fromString(text);
    const bool nilText = text == QLatin1String("00000000-0000-0000-0000-000000000000");
    if (text.size() != 36 || (id.isNull() && !nilText)) {
        fail(QStringLiteral("member \"%1\" is not a UUID").arg(name));
        return {};
    }
    return id;
}

QDateTime JsonFields::requiredDate(QLatin1String name) {
    const QString text = requiredString(name);
    if (!ok())
        return {};
    const auto date = IsoDate::parse(text);
    if (!date) {
        fail(QStringLiteral("member \"%1\" is not an ISO-8601 date and time").arg(name));
        return {};
    }
    return *date;
}

QJsonObject JsonFields::requiredObject(QLatin1String name) {
    const QJsonValue value = required(name);
    if (!value.isUndefined() && !value.isObject())
        fail(QStringLiteral("member \"%1\" is not an object").arg(name));
    return ok() ? value.toObject() : QJsonObject();
}

std::optional<QString> JsonFields::optionalString(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isString()) {
        fail(QStringLiteral("member \"%1\" is not a string").arg(name));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<bool> JsonFields::optionalBool(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isBool()) {
        fail(QStringLiteral("member \"%1\" is not true or false").arg(name));
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<qint64> JsonFields::optionalInteger(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        return std::nullopt;
    return integerOf(value, name);
}

std::optional<double> JsonFields::optionalNumber(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isDouble()) {
        fail(QStringLiteral("member \"%1\" is not a number").arg(name));
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<DeliveryDestination> JsonFields::optionalDestination(QLatin1String name) {
    const QJsonValue value = present(name);
    if (value.isUndefined())
        return std::nullopt;
    const auto destination =
        value.isObject() ? DeliveryDestination::fromJson(value.toObject()) : std::nullopt;
    if (!destination)
        fail(QStringLiteral("member \"%1\" is not an application").arg(name));
    return destination;
}

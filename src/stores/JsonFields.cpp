/*
 * Reads typed members out of one JSON object and remembers the first thing wrong with it. The
 * readers go through present(), required() and typed(), which pass a null pointer along once
 * something is absent or wrong, so a caller can read every field in a row and check ok() once at
 * the end. Until that check the values returned may be mere placeholders.
 */
#include "stores/JsonFields.h"

#include "stores/IsoDate.h"

#include <QSet>

namespace {

// A string_view need not end in a null character, so its length is passed along.
QString nameText(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The one copy of a text that records repeat. Each thread that reads records keeps its own
// few hundred.
QString repeated(const QString& text) {
    thread_local QSet<QString> known;
    const auto found = known.constFind(text);
    if (found != known.cend())
        return *found;
    // Nothing is evicted: once 512 texts are known, those are still shared, and a new one is
    // returned as it came.
    if (known.size() < 512)
        known.insert(text);
    return text;
}

} // namespace

JsonFields::JsonFields(const JsonValue& object)
    : m_object(object) {
    if (!object.isObject())
        fail(QStringLiteral("not an object"));
}

void JsonFields::fail(const QString& problem) {
    // Only the first problem is kept. Later readers fail as a consequence of it, and their
    // "missing member" would hide the cause.
    if (m_problem.isEmpty())
        m_problem = problem;
}

QString JsonFields::uuidText(const QUuid& id) {
    // QUuid writes lower case, so the text is raised to upper case: 36 characters, hyphens
    // included.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

void JsonFields::writeDestination(JsonWriter& writer, const DeliveryDestination& destination) {
    writer.beginObject();
    writer.key("appName");
    writer.value(destination.appName);
    writer.key("bundleID");
    writer.value(destination.bundleID);
    writer.endObject();
}

// An absent member and an explicit JSON null are treated alike. After a failure every member looks
// absent, which stops further reading.
const JsonValue* JsonFields::present(std::string_view name) const {
    if (!ok())
        return nullptr;
    const JsonValue* value = m_object.member(name);
    return value && !value->isNull() ? value : nullptr;
}

const JsonValue* JsonFields::required(std::string_view name) {
    const JsonValue* value = present(name);
    if (!value)
        fail(QStringLiteral("missing member \"%1\"").arg(nameText(name)));
    return value;
}

const JsonValue* JsonFields::typed(const JsonValue* value, JsonValue::Type type,
                                   std::string_view name, const char* what) {
    // A null `value` passes through without a new problem: for an optional member it means absent,
    // and for a required one required() has already reported it.
    if (!value || value->type() == type)
        return value;
    // Both texts are filled in by one arg() call, so a member name containing "%2" is not expanded
    // again.
    fail(QStringLiteral("member \"%1\" is not %2").arg(nameText(name), QLatin1String(what)));
    return nullptr;
}

// Returns an empty string on failure, which a valid member may hold too; only ok() tells them
// apart. The false of requiredBool() and the 0 of requiredInteger() are equally ambiguous.
QString JsonFields::requiredString(std::string_view name) {
    const JsonValue* value = typed(required(name), JsonValue::Type::string, name, "a string");
    return value ? value->toString() : QString();
}

bool JsonFields::requiredBool(std::string_view name) {
    const JsonValue* value = typed(required(name), JsonValue::Type::boolean, name, "true or false");
    return value && value->toBool();
}

qint64 JsonFields::requiredInteger(std::string_view name) {
    const JsonValue* value = required(name);
    // required() has reported absence by now; optionalInteger() looks the member up again to check
    // its type and that it is a whole number.
    return value ? optionalInteger(name).value_or(0) : 0;
}

QUuid JsonFields::requiredUuid(std::string_view name) {
    const QString text = requiredString(name);
    if (!ok())
        return {};
    const QUuid id = QUuid::fromString(text);
    // fromString() gives the null UUID for malformed text as well, so a null result is accepted
    // only when the text spells out the nil form. The length test turns away the 38-character form
    // in braces.
    const bool nilText = text == QLatin1String("00000000-0000-0000-0000-000000000000");
    if (text.size() != 36 || (id.isNull() && !nilText)) {
        fail(QStringLiteral("member \"%1\" is not a UUID").arg(nameText(name)));
        return {};
    }
    return id;
}

QDateTime JsonFields::requiredDate(std::string_view name) {
    const QString text = requiredString(name);
    if (!ok())
        return {};
    // The result is in UTC whatever the offset: "2024-05-01T09:30:00+02:00" becomes 07:30:00 UTC.
    const auto date = IsoDate::parse(text);
    if (!date) {
        fail(QStringLiteral("member \"%1\" is not an ISO-8601 date and time").arg(nameText(name)));
        return {};
    }
    return *date;
}

const JsonValue* JsonFields::requiredObject(std::string_view name) {
    return typed(required(name), JsonValue::Type::object, name, "an object");
}

// Absence is no problem, but a member of another type is, so nullopt alone does not mean the
// record is sound.
std::optional<QString> JsonFields::optionalString(std::string_view name) {
    const JsonValue* value = typed(present(name), JsonValue::Type::string, name, "a string");
    return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

// For texts that recur across records: equal ones share a single string buffer instead of each
// holding its own.
std::optional<QString> JsonFields::optionalRepeatedString(std::string_view name) {
    std::optional<QString> text = optionalString(name);
    return text ? std::optional(repeated(*text)) : std::nullopt;
}

std::optional<bool> JsonFields::optionalBool(std::string_view name) {
    const JsonValue* value = typed(present(name), JsonValue::Type::boolean, name, "true or false");
    return value ? std::optional<bool>(value->toBool()) : std::nullopt;
}

std::optional<qint64> JsonFields::optionalInteger(std::string_view name) {
    const JsonValue* value = typed(present(name), JsonValue::Type::number, name, "a number");
    if (!value)
        return std::nullopt;
    const auto integer = value->toInteger();
    // A number that toInteger() cannot give fails the record rather than being rounded.
    if (!integer)
        fail(QStringLiteral("member \"%1\" is not an integer").arg(nameText(name)));
    return integer;
}

std::optional<double> JsonFields::optionalNumber(std::string_view name) {
    const JsonValue* value = typed(present(name), JsonValue::Type::number, name, "a number");
    return value ? std::optional<double>(value->toDouble()) : std::nullopt;
}

std::optional<DeliveryDestination> JsonFields::optionalDestination(std::string_view name) {
    const JsonValue* value = typed(present(name), JsonValue::Type::object, name, "an object");
    if (!value)
        return std::nullopt;
    // These are looked up directly, not through present(), so a null or absent name inside the
    // object fails the whole destination. The problem names the outer member, not the inner one.
    const JsonValue* bundle = value->member("bundleID");
    const JsonValue* app = value->member("appName");
    if (!bundle || !bundle->isString() || !app || !app->isString()) {
        fail(QStringLiteral("member \"%1\" is not an application").arg(nameText(name)));
        return std::nullopt;
    }
    // Records name the same few applications again and again.
    return DeliveryDestination{repeated(bundle->toString()), repeated(app->toString())};
}

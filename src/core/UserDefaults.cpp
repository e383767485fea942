/*
 * Answers preference lookups from two in-memory maps and passes changes on to a file writer. The
 * constructor copies the INI file into m_values; object() looks there first and then in
 * m_registered, and the typed getters build on object(), each with its own rule for unsuitable
 * types. setValue() and remove() change m_values before they hand the change to m_writer, so a
 * read right after a write already sees it.
 */
#include "core/UserDefaults.h"

#include <QMetaType>
#include <QSettings>

namespace {

// A key as QSettings files it: no leading, trailing or doubled slashes ("/a//b/" is "a/b").
QString settingsKey(const QString& key) {
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

} // namespace

// The temporary QSettings serves only to work out the path of the user's file; the other
// constructor does the reading.
UserDefaults::UserDefaults()
    : UserDefaults(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Murvane"),
                             QStringLiteral("Murvane"))
                       .fileName()) {}

UserDefaults::UserDefaults(const QString& iniPath)
    : m_writer(std::make_unique<SettingsFileWriter>(iniPath)) {
    const QSettings file(iniPath, QSettings::IniFormat);
    // allKeys() lists keys in the form settingsKey() produces, so they can be inserted as they
    // are.
    for (const QString& key : file.allKeys())
        m_values.insert(key, file.value(key));
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults store;
    return store;
}

void UserDefaults::registerDefaults(const QVariantMap& values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

// An absent key gives an invalid variant, so a stored value that is itself invalid also falls
// through to the registered one.
QVariant UserDefaults::object(const QString& key) const {
    const QVariant stored = m_values.value(settingsKey(key));
    if (stored.isValid())
        return stored;
    return m_registered.value(key);
}

// A key with only a registered value gives false here, although object() answers for it.
bool UserDefaults::contains(const QString& key) const {
    return m_values.contains(settingsKey(key));
}

bool UserDefaults::boolValue(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    // A bool or number read from an INI file arrives as text, so this case serves values written
    // in earlier runs: " 1 " is trimmed and gives true, while "0" and "1.5" give false, the latter
    // because toLongLong() fails.
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const long long number = text.toLongLong(&ok);
        return ok && number != 0;
    }
    default:
        return false;
    }
}

double UserDefaults::doubleValue(const QString& key) const {
    bool ok = false;
    const double number = object(key).toDouble(&ok);
    return ok ? number : 0.0;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    const QVariant value = object(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // The INI format writes a one-element list as a plain value.
        return QStringList{value.toString()};
    case QMetaType::QVariantList: {
        QStringList strings;
        for (const QVariant& element : value.toList()) {
            // One element of another type rejects the whole list instead of being skipped, so a
            // caller never gets a shortened one.
            if (element.typeId() != QMetaType::QString)
                return std::nullopt;
            strings.append(element.toString());
        }
        return strings;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant value = object(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    // The INI format has no form for an empty list (nor for no value): QSettings writes
    // "@Invalid()", which reads back as no value at all. The key is removed instead, which reads
    // the same and leaves nothing unreadable in the file.
    const bool emptyList =
        (value.typeId() == QMetaType::QStringList && value.toStringList().isEmpty()) ||
        (value.typeId() == QMetaType::QVariantList && value.toList().isEmpty());
    if (!value.isValid() || emptyList) {
        remove(key);
        return;
    }
    m_values.insert(settingsKey(key), value);
    m_writer->set(key, value);
}

// A value registered for the key shows through again afterwards.
void UserDefaults::remove(const QString& key) {
    m_values.remove(settingsKey(key));
    m_writer->set(key, QVariant());
}

void UserDefaults::sync() {
    m_writer->flush();
}

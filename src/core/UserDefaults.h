#pragma once

#include "core/SettingsFileWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

// A key-value store of user preferences in an INI file (QSettings' format), with a registration
// domain: values registered at run time answer for keys that were never written and are never
// persisted. The file is read once; reads and writes then go to memory, and each change goes
// into the file on a thread of its own (SettingsFileWriter), never on the caller's.
class UserDefaults {
public:
    // The application's own preferences file (~/.config/Murvane/Murvane.ini).
    UserDefaults();
    // A store over a given INI file (tests).
    explicit UserDefaults(const QString& iniPath);
    // Writes every change made so far.
    ~UserDefaults();

    // The application's own preferences, one store per process: what the settings model and
    // the shortcuts read and write.
    static UserDefaults& standard();

    void registerDefaults(const QVariantMap& values);

    // The stored value, else the registered one, else an invalid variant.
    QVariant object(const QString& key) const;
    bool contains(const QString& key) const;

    // Booleans: stored bools, numbers (non-zero is true) and the strings "true"/"yes" (any
    // case) or a non-zero integer; anything else, or nothing at all, is false.
    bool boolValue(const QString& key) const;
    // Doubles: a stored number or a string holding one; 0 otherwise.
    double doubleValue(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // An array whose every element is a string; nothing for any other value.
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // An empty list or an invalid value removes the key (it reads back as never written).
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Blocks until the file holds every change made so far.
    void sync();

private:
    QVariantMap m_values; // the file as read, with every change since
    QVariantMap m_registered;
    std::unique_ptr<SettingsFileWriter> m_writer;
};

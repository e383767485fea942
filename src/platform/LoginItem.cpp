/*
 * Builds and stores the autostart entry. apply() turns the program's path into an Exec value
 * through execLine(), then writes the file, or deletes it when disabling; applyLater() runs the
 * same on the file-write pool. The object holds just two strings, which these methods leave
 * unchanged, so a copy can do the work on another thread.
 */
#include "platform/LoginItem.h"

#include "core/SaveFile.h"
#include "core/WorkPools.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QThreadPool>

namespace {

Q_LOGGING_CATEGORY(loginItemLog, "com.murvane.mac.LoginItem")

const QString entryName = QStringLiteral("murvane.desktop");

} // namespace

LoginItem::LoginItem()
    : LoginItem(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/autostart"),
                QCoreApplication::applicationFilePath()) {}

LoginItem::LoginItem(QString autostartFolder, QString program)
    : m_folder(std::move(autostartFolder))
    , m_program(std::move(program)) {}

QString LoginItem::entryPath() const {
    return QDir(m_folder).filePath(entryName);
}

// For example, /opt/my app only gains surrounding quotes, /opt/a$b becomes "/opt/a\\$b", and
// /opt/100%/m becomes env /opt/100%%/m.
std::optional<QString> LoginItem::execLine(const QString& program) {
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    // An empty program must still be one argument, so it becomes a pair of quotes.
    bool quote = program.isEmpty();
    QString quoted;
    for (QChar c : program) {
        if (c.category() == QChar::Other_Control)
            return std::nullopt;
        if (reserved.contains(c))
            quote = true;
        // Inside quotes ", `, $ and \ take a backslash; the string escape then doubles
        // every backslash.
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        // Three added here and the character itself make four: undoing the string escape leaves
        // two, and unquoting leaves one.
        if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");
        // A lone % would start a field code such as %f, so it is doubled.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    const QString argument = quote ? u'"' + quoted + u'"' : quoted;
    // GLib's launchers look for the program under its escaped name ("100%%") and refuse the
    // entry; run through env, the escape is undone before the program is started.
    return program.contains(u'%') ? QStringLiteral("env ") + argument : argument;
}

bool LoginItem::apply(bool enabled) const {
    const QString path = entryPath();
    if (!enabled) {
        // A missing entry counts as removed, so disabling twice succeeds.
        if (!QFile::exists(path) || QFile::remove(path))
            return true;
        qCWarning(loginItemLog) << "Couldn't remove the autostart entry" << path;
        return false;
    }
    // Settled before the disk is touched, so a path that cannot be expressed creates no folder and
    // leaves an existing entry alone.
    const std::optional<QString> exec = execLine(m_program);
    if (!exec) {
        qCWarning(loginItemLog) << "The program's path can't be started from an autostart entry";
        return false;
    }
    if (!QDir().mkpath(m_folder)) {
        qCWarning(loginItemLog) << "Couldn't create the autostart folder" << m_folder;
        return false;
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Murvane\n"
                                         "Exec=%1\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(*exec);
    QString why;
    if (SaveFile::write(path, entry.toUtf8(), &why))
        return true;
    qCWarning(loginItemLog) << "Couldn't write the autostart entry" << path << why;
    return false;
}

void LoginItem::applyLater(bool enabled) const {
    // The task captures a copy, so this object may be gone when it runs.
    WorkPools::fileWrites().start([item = *this, enabled] { item.apply(enabled); });
}

/*
 * Finds and launches a settings program. candidates() orders the table's programs by
 * XDG_CURRENT_DESKTOP, and open() starts the first that is installed.
 */
#include "platform/DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <array>
#include <utility>

namespace DesktopSettings {

namespace {

// Desktop names as XDG_CURRENT_DESKTOP gives them, with their settings programs.
constexpr std::array<std::pair<const char*, const char*>, 6> programs{{
    {"GNOME", "gnome-control-center"},
    {"KDE", "systemsettings"},
    {"XFCE", "xfce4-settings-manager"},
    {"MATE", "mate-control-center"},
    {"X-Cinnamon", "cinnamon-settings"},
    {"LXQt", "lxqt-config"},
}};

// The settings programs to look for, the running desktop's first.
QStringList candidates() {
    // The variable may hold several names: "ubuntu:GNOME" gives "ubuntu", which matches nothing in
    // the table, then "GNOME", which puts gnome-control-center first.
    const QStringList desktops =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList ordered;
    for (const QString& desktop : desktops) {
        for (const auto& [name, program] : programs) {
            if (desktop.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 &&
                !ordered.contains(QLatin1String(program)))
                ordered.append(QString::fromLatin1(program));
        }
    }
    // The remaining programs follow in table order, without repeating one already listed. With the
    // variable unset, this loop alone fills the list.
    for (const auto& [name, program] : programs) {
        if (!ordered.contains(QLatin1String(program)))
            ordered.append(QString::fromLatin1(program));
    }
    return ordered;
}

} // namespace

bool open() {
    for (const QString& program : candidates()) {
        const QString path = QStandardPaths::findExecutable(program);
        // The search stops at the first installed program: if it fails to start, the result is
        // false and the later ones are not tried.
        if (!path.isEmpty())
            return QProcess::startDetached(path, {});
    }
    return false;
}

} // namespace DesktopSettings

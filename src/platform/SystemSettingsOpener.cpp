/*
 * Picks a program for the sound settings from a fixed table and starts it. openSoundSettings()
 * orders the rows, the running desktop's first, then asks the finder for each program's path and
 * the starter to run it, until one starts. Both functions are passed in; the default constructor
 * supplies QStandardPaths and a detached QProcess.
 */
#include "platform/SystemSettingsOpener.h"

#include <QProcess>
#include <QStandardPaths>

#include <array>

namespace {

struct SoundSettings {
    const char* desktop; // as XDG_CURRENT_DESKTOP names it; empty for any desktop
    const char* program;
    const char* argument; // empty for none
};

// Row order is the order of preference within each pass; rows with an empty desktop never match
// the running one and are added only in the second pass.
constexpr std::array<SoundSettings, 8> choices{{
    {"GNOME", "gnome-control-center", "sound"},
    {"KDE", "systemsettings", "kcm_pulseaudio"},
    {"X-Cinnamon", "cinnamon-settings", "sound"},
    {"MATE", "mate-volume-control", ""},
    {"XFCE", "pavucontrol", ""},
    {"LXQt", "pavucontrol-qt", ""},
    {"", "pavucontrol", ""},
    {"", "pavucontrol-qt", ""},
}};

} // namespace

SystemSettingsOpener::SystemSettingsOpener()
    : SystemSettingsOpener(
          [](const QString& program) { return QStandardPaths::findExecutable(program); },
          [](const QString& path, const QStringList& arguments) {
              return QProcess::startDetached(path, arguments);
          },
          qEnvironmentVariable("XDG_CURRENT_DESKTOP")) {}

SystemSettingsOpener::SystemSettingsOpener(Finder finder, Starter starter, QString currentDesktop)
    : m_finder(std::move(finder))
    , m_starter(std::move(starter))
    , m_currentDesktop(std::move(currentDesktop)) {}

bool SystemSettingsOpener::openSoundSettings() const {
    // The variable is a colon-separated list: "ubuntu:GNOME" puts the GNOME row first, then the
    // other seven in table order.
    const QStringList desktops = m_currentDesktop.split(u':', Qt::SkipEmptyParts);
    const auto running = [&desktops](const char* desktop) {
        return desktops.contains(QLatin1String(desktop), Qt::CaseInsensitive);
    };
    QList<const SoundSettings*> ordered;
    for (const SoundSettings& choice : choices) {
        if (*choice.desktop && running(choice.desktop))
            ordered.append(&choice);
    }
    for (const SoundSettings& choice : choices) {
        if (!ordered.contains(&choice))
            ordered.append(&choice);
    }
    for (const SoundSettings* choice : ordered) {
        const QString path = m_finder(QString::fromLatin1(choice->program));
        if (path.isEmpty())
            continue;
        QStringList arguments;
        if (*choice->argument)
            arguments.append(QString::fromLatin1(choice->argument));
        // A program that is found but fails to start does not end the search.
        if (m_starter(path, arguments))
            return true;
    }
    return false;
}

#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Opens the desktop's sound settings, where a microphone is connected and chosen.
class SystemSettingsOpener {
public:
    // Where a program is installed (empty: not installed), and starting it detached.
    using Finder = std::function<QString(const QString& program)>;
    using Starter = std::function<bool(const QString& path, const QStringList& arguments)>;

    SystemSettingsOpener();
    SystemSettingsOpener(Finder finder, Starter starter, QString currentDesktop);

    // Starts the running desktop's sound settings when installed, else the first installed of
    // the other desktops' and the stand-alone mixers. False when none could be started.
    bool openSoundSettings() const;

private:
    Finder m_finder;
    Starter m_starter;
    QString m_currentDesktop;
};

#pragma once

#include <QString>

#include <optional>

// Starting Murvane when the user signs in: the desktop's autostart entry "murvane.desktop"
// in $XDG_CONFIG_HOME/autostart, whose Exec line runs the given program.
class LoginItem {
public:
    // The user's autostart folder and the running program.
    LoginItem();
    LoginItem(QString autostartFolder, QString program);

    QString entryPath() const;
    // Writes the entry (enabled) or removes it (disabled). A failure is logged and returns
    // false; the entry is then left as it was.
    bool apply(bool enabled) const;
    // apply() on the file-write thread (WorkPools::fileWrites), after every file write asked for
    // before it, so that the caller never waits on the disk and the last toggle wins. A write
    // asked for before the application ends still lands.
    void applyLater(bool enabled) const;

    // The Exec value that runs the program: the path as one argument, quoted and escaped as
    // desktop entries require, after "env" when it holds a "%"; nothing for a path that an
    // Exec line cannot hold (control characters).
    static std::optional<QString> execLine(const QString& program);

private:
    QString m_folder;
    QString m_program;
};

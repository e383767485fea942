#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <optional>

// One application entry (".desktop" file) of the XDG application folders.
struct DesktopEntry {
    QString id;   // desktop file id: the path below "applications" with "/" as "-", no suffix
    QString name; // Name, localised where the entry has a translation
    QString icon; // Icon: a theme icon name or an absolute file path
    QString startupWMClass;
};

// Finds the application entry of a window by its WM_CLASS, over the application folders of
// the user and the system (the user's first), subfolders included. The folders are read again
// when one of them or of their subfolders changes.
class DesktopEntries {
public:
    // The folders searched; defaults to the standard application locations.
    explicit DesktopEntries(QStringList folders = {});

    static DesktopEntries& system();

    // The entry whose StartupWMClass names the class (or instance), else the entry whose id
    // does, case-insensitively.
    std::optional<DesktopEntry> findForWindowClass(const QString& instance, const QString& wmClass);

    // The image of an entry's Icon at about the given size: an absolute path to an image file,
    // or a plain name looked up in the icon theme and the shared pixmaps folder. Null when not
    // found or when the name is not a plain file name.
    static QImage loadIcon(const QString& icon, int size);

private:
    void refreshIfChanged();

    QStringList m_folders;
    QList<QDateTime> m_folderStamps; // of the folders and their subfolders
    QList<DesktopEntry> m_entries;
};

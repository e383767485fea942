#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

// Icons of the applications that received text, by bundle identifier: kept in memory for the
// run and as 64 × 64 PNG files in "app-icons" of the data folder, shared by all users of the
// account. Main thread only.
class AppIconCache {
public:
    // Icons in the given folder; an empty folder (no data folder) stores nothing on disk.
    explicit AppIconCache(QString rootPath);

    // Icons in "~/.local/share/MRV Mac App/app-icons".
    static AppIconCache& shared();

    QString rootPath() const { return m_rootPath; }

    // Redraws the icon at 64 × 64 and writes it, replacing an earlier file; remembered in memory
    // only once written. Failures are logged, never reported.
    void store(const QImage& icon, const QString& bundleID);

    // store() on the next turn of the event loop, so that a caller about to wait anyway (a
    // paste delay) does not first wait for the file write. Dropped if the cache goes first.
    void storeSoon(const QImage& icon, const QString& bundleID);

    // The icon from memory, else from its file (then remembered); nothing when there is none.
    std::optional<QImage> icon(const QString& bundleID);

    // The icon's file: the bundle identifier with every "/" as "-", then ".png". Nothing for an
    // identifier that is not a plain file name after that.
    std::optional<QString> filePath(const QString& bundleID) const;

private:
    QString m_rootPath;
    QHash<QString, QImage> m_memoryCache;
    QObject m_pending; // context of the stores queued by storeSoon
};

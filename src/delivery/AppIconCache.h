#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <optional>

// Icons of the applications that received text, by bundle identifier: kept in memory for the
// run and as 64 × 64 PNG files in "app-icons" of the data folder, shared by all users of the
// account. Used on the main thread; the files of storeSoon() are written on the file-write
// thread.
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

    // store() with the PNG made and written on the file-write thread (WorkPools::fileWrites), so
    // that a caller never waits on the disk; the icon is remembered once written, unless the
    // cache is gone by then. A write asked for before the application ends still lands.
    void storeSoon(const QImage& icon, const QString& bundleID);

    // The icon from memory, else from its file (then remembered); nothing when there is none.
    std::optional<QImage> icon(const QString& bundleID);

    // The icon's file: the bundle identifier with every "/" as "-", then ".png". Nothing for an
    // identifier that is not a plain file name after that.
    std::optional<QString> filePath(const QString& bundleID) const;

private:
    // The icon at 64 × 64; nothing when there is nothing to store or memory holds it already.
    std::optional<QImage> redrawn(const QImage& icon, const QString& bundleID) const;
    // Writes the PNG file of a redrawn icon; a failure is logged.
    static bool write(const QImage& scaled, const std::optional<QString>& path,
                      const QString& bundleID);

    QString m_rootPath;
    QHash<QString, QImage> m_memoryCache;
    QObject m_pending; // receives the outcome of the writes storeSoon started
};

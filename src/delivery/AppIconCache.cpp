/*
 * Scales application icons to one size, writes them as PNG files and answers lookups from a hash
 * in front of those files. store() and storeSoon() both go through redrawn(), filePath() and
 * write(); storeSoon() moves only write() to the pool and takes the outcome back through
 * m_pending. A stored icon enters the hash only after its write succeeded, so a failed one is
 * tried again at the next store.
 */
#include "delivery/AppIconCache.h"

#include "core/AppPaths.h"
#include "core/OffThread.h"
#include "core/SafePath.h"
#include "core/SaveFile.h"
#include "core/WorkPools.h"

#include <QBuffer>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcAppIconCache, "com.murvane.mac.AppIconCache")

namespace {

constexpr int kIconSide = 64;

QByteArray pngData(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}

} // namespace

AppIconCache::AppIconCache(QString rootPath)
    : m_rootPath(std::move(rootPath)) {}

AppIconCache& AppIconCache::shared() {
    static AppIconCache cache(
        AppPaths::dataFolder(QStringLiteral("app-icons")).value_or(QString()));
    return cache;
}

void AppIconCache::storeSoon(const QImage& icon, const QString& bundleID) {
    const std::optional<QImage> scaled = redrawn(icon, bundleID);
    if (!scaled)
        return;
    const std::optional<QString> path = filePath(bundleID);
    // The job captures copies and calls the static write(), so it touches no member and can still
    // run after the cache is destroyed.
    const QFuture<bool> writing =
        OffThread::runOnPool(WorkPools::fileWrites(), [image = *scaled, path, bundleID] {
            return write(image, path, bundleID);
        });
    OffThread::whenDone(writing, &m_pending, [this, image = *scaled, bundleID](bool written) {
        if (written)
            m_memoryCache.insert(bundleID, image);
    });
}

std::optional<QString> AppIconCache::filePath(const QString& bundleID) const {
    QString name = bundleID;
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    // Without a root there is nothing to resolve against; write() then fails with its preset
    // error, and icon() gets a null image.
    if (m_rootPath.isEmpty())
        return std::nullopt;
    return SafePath::resolveUnder(m_rootPath, name + QStringLiteral(".png"));
}

std::optional<QImage> AppIconCache::redrawn(const QImage& icon, const QString& bundleID) const {
    if (bundleID.isEmpty() || icon.isNull())
        return std::nullopt;
    QImage scaled(kIconSide, kIconSide, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels and the icon is blended over them, so they are
    // cleared first.
    scaled.fill(Qt::transparent);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // The icon is stretched to the square without keeping its proportions: 128 × 64 pixels
        // become 64 × 64, halved in width only.
        painter.drawImage(QRect(0, 0, kIconSide, kIconSide), icon);
    }
    // The icon it already has (a dictation into the same application again) is not written again.
    if (const auto it = m_memoryCache.constFind(bundleID);
        it != m_memoryCache.cend() && *it == scaled)
        return std::nullopt;
    return scaled;
}

bool AppIconCache::write(const QImage& scaled, const std::optional<QString>& path,
                         const QString& bundleID) {
    const QByteArray png = pngData(scaled);
    if (png.isEmpty())
        return false;
    // This text is logged when there is no path, since SaveFile::write() is then not called.
    QString error = QStringLiteral("no usable icon folder or file name");
    if (path && SaveFile::write(*path, png, &error))
        return true;
    qCWarning(lcAppIconCache, "Icon write failed for %s: %s", qPrintable(bundleID),
              qPrintable(error));
    return false;
}

void AppIconCache::store(const QImage& icon, const QString& bundleID) {
    const std::optional<QImage> scaled = redrawn(icon, bundleID);
    if (scaled && write(*scaled, filePath(bundleID), bundleID))
        m_memoryCache.insert(bundleID, *scaled);
}

std::optional<QImage> AppIconCache::icon(const QString& bundleID) {
    if (bundleID.isEmpty())
        return std::nullopt;
    if (const auto it = m_memoryCache.constFind(bundleID); it != m_memoryCache.cend())
        return it->isNull() ? std::nullopt : std::optional<QImage>(*it);
    // An application without a usable icon file is remembered as such (a null image) until
    // store() brings one: rows are painted many times a second while they scroll.
    const auto path = filePath(bundleID);
    const QImage image = path ? QImage(*path) : QImage();
    // A null image kept here never equals a redrawn one, so it does not hold back a later store().
    m_memoryCache.insert(bundleID, image);
    if (image.isNull())
        return std::nullopt;
    return image;
}

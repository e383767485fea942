#include "delivery/ClipboardSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ClipboardSnapshot ClipboardSnapshot::take() {
    ClipboardSnapshot snapshot;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return snapshot;
    // An image is kept once, as the image itself: the clipboard offers it again in every
    // image format on restore, so the owner need not encode each of them now.
    const bool hasImage = data->hasImage();
    if (hasImage)
        snapshot.m_image = qvariant_cast<QImage>(data->imageData());
    for (const QString& format : data->formats()) {
        if (hasImage && (format.startsWith(QLatin1String("image/")) ||
                         format == QLatin1String("application/x-qt-image")))
            continue;
        const QByteArray bytes = data->data(format);
        if (!bytes.isEmpty())
            snapshot.m_formats.append({format, bytes});
    }
    return snapshot;
}

void ClipboardSnapshot::restore() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (isEmpty()) {
        clipboard->clear();
        return;
    }
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : m_formats)
        data->setData(format, bytes);
    if (!m_image.isNull())
        data->setImageData(m_image);
    clipboard->setMimeData(data);
}

#include "delivery/ClipboardSnapshot.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

ClipboardSnapshot ClipboardSnapshot::take() {
    ClipboardSnapshot snapshot;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data)
        return snapshot;
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        if (!bytes.isEmpty())
            snapshot.m_formats.append({format, bytes});
    }
    if (data->hasImage())
        snapshot.m_image = qvariant_cast<QImage>(data->imageData());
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

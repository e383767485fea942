#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

// Every format the system clipboard offers at one moment (text, rich text, images, file
// lists, ...), copied out so that the clipboard can be put back exactly later.
class ClipboardSnapshot {
public:
    static ClipboardSnapshot take();

    bool isEmpty() const { return m_formats.isEmpty() && m_image.isNull(); }

    // Replaces the clipboard with the saved formats; clears it when none were saved.
    void restore() const;

private:
    QList<QPair<QString, QByteArray>> m_formats;
    QImage m_image;
};

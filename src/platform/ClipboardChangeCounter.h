#pragma once

#include <QObject>

// A number that moves with every change of the system clipboard, ours or another
// application's, so that a caller can tell later whether the clipboard changed since.
// Created with the application (the first shared() call) so that it counts from the start.
class ClipboardChangeCounter : public QObject {
    Q_OBJECT
public:
    explicit ClipboardChangeCounter(QObject* parent = nullptr);

    // Needs a QGuiApplication.
    static ClipboardChangeCounter& shared();

    int changeCount() const { return m_count; }

private:
    int m_count = 0;
};

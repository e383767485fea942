/*
 * Counts the clipboard's change signals, so that two readings can be compared instead of contents.
 */
#include "platform/ClipboardChangeCounter.h"

#include <QClipboard>
#include <QGuiApplication>

ClipboardChangeCounter::ClipboardChangeCounter(QObject* parent)
    : QObject(parent) {
    // dataChanged reports the CLIPBOARD selection; PRIMARY has a signal of its own.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { ++m_count; });
}

ClipboardChangeCounter& ClipboardChangeCounter::shared() {
    static auto* counter = new ClipboardChangeCounter(QGuiApplication::instance());
    return *counter;
}

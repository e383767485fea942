#pragma once

#include "platform/KeySynthesizer.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QList>
#include <QString>

// Stands in for the application in front: Ctrl+C copies its selection onto the clipboard (when
// it has one), Ctrl+V takes in what the clipboard holds. Sends nothing to the desktop.
class SelectionKeySynthesizer : public KeySynthesizer {
public:
    bool available = true;
    bool pasteSucceeds = true;
    QString selection;  // empty: nothing selected
    QStringList pasted; // the clipboard's text at every Ctrl+V taken
    int copies = 0;

    bool isAvailable() const override { return available; }
    bool send(QKeyCombination combination) override {
        if (!available)
            return false;
        if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_C)) {
            ++copies;
            if (!selection.isEmpty())
                QGuiApplication::clipboard()->setText(selection);
            return true;
        }
        if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_V) && pasteSucceeds) {
            pasted.append(QGuiApplication::clipboard()->text());
            return true;
        }
        return false;
    }
};

#pragma once

#include <QEvent>
#include <QObject>

// Counts the key presses that reach it.
class KeyProbe : public QObject {
public:
    int presses = 0;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QObject::event(event);
    }
};

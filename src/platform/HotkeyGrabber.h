#pragma once

#include "platform/HotkeyError.h"

#include <QKeyCombination>
#include <QObject>

#include <variant>

// System-wide hot keys: a registered key combination is taken from every application and
// reported here instead, whatever window has the focus. Main thread only.
class HotkeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The process's grabber on the desktop session.
    static HotkeyGrabber& system();

    // Takes the key combination system-wide; the id names it in activated() and ungrab().
    virtual std::variant<int, HotkeyError> grab(QKeyCombination combination) = 0;
    // Gives a grabbed key back; unknown ids are ignored.
    virtual void ungrab(int id) = 0;

signals:
    // A grabbed combination was pressed.
    void activated(int id);
};

#pragma once

#include "platform/HotkeyError.h"

#include <QCoro/QCoroTask>
#include <QKeyCombination>
#include <QObject>

#include <chrono>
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

    // Whether the key of a grabbed combination is down now. From its press to its release the
    // grab sends every key event to this process, synthesized ones included, so nothing may be
    // typed into another application meanwhile.
    virtual bool isShortcutKeyDown() const = 0;

    // Resumes once no shortcut key is down (true), or after `bound` with a key still held
    // (false).
    QCoro::Task<bool> untilShortcutKeysUp(std::chrono::milliseconds bound);

signals:
    // A grabbed combination was pressed.
    void activated(int id);
    // The key of a grabbed combination is up on the server, at most once for a batch of key
    // events; a held key's auto-repeat releases are not told.
    void shortcutKeyReleased();
};

#pragma once

#include "platform/HotkeyGrabber.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QSet>

// Hot keys as passive key grabs on the root window of Qt's own X connection (XGrabKey), once
// for every combination of Caps Lock and Num Lock, so that the locks never hide a shortcut.
// The presses arrive through Qt's native event stream.
class X11HotkeyGrabber : public HotkeyGrabber, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11HotkeyGrabber(QObject* parent = nullptr);
    ~X11HotkeyGrabber() override;

    std::variant<int, HotkeyError> grab(QKeyCombination combination) override;
    void ungrab(int id) override;
    // Asks the server, so that a release this process never saw does not count as held.
    bool isShortcutKeyDown() const override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        unsigned int keycode = 0;
        unsigned int modifiers = 0;
    };

    void release(const Grab& grab);
    // Emits shortcutKeyReleased() when a key released since the last check is up on the server.
    void reportRelease();

    QHash<int, Grab> m_grabs;
    QSet<unsigned int> m_heldKeycodes; // grabbed keys down now
    // Keys pressed as shortcuts and not yet seen up by the server: a held key's repeat shows
    // here as a release the server has already undone.
    mutable QSet<unsigned int> m_shortcutKeysDown;
    QHash<unsigned int, unsigned int> m_releaseTimes; // keycode -> time of its last release
    QSet<unsigned int> m_releasedKeycodes;            // released since the last reportRelease()
    bool m_releaseCheckPending = false;
    int m_nextId = 1;
    bool m_filterInstalled = false;
};

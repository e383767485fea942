#pragma once

#include <QObject>

// Watches the keys pressed in any application without taking them: every application still
// receives its keys. Main thread only.
class KeyMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A monitor of the desktop session, owned by the caller.
    static KeyMonitor* create(QObject* parent = nullptr);

    // Starts watching; false (with nothing watched) when the session offers no way to.
    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    // A key went down (auto-repeat excluded) with the modifiers held at that moment. The key is
    // a Qt::Key code, the unshifted key of the pressed position (Qt::Key_V, Qt::Key_Escape).
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
};

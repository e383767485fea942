/*
 * Emits keyPressed straight from press(), whether or not the monitor was started, so a test about
 * starting or stopping has to look at isActive().
 */
#pragma once

#include "platform/KeyMonitor.h"

// A key monitor the test presses keys on.
class FakeKeyMonitor : public KeyMonitor {
    Q_OBJECT
public:
    using KeyMonitor::KeyMonitor;

    bool start() override {
        m_active = true;
        return true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        emit keyPressed(key, modifiers);
    }

private:
    bool m_active = false;
};

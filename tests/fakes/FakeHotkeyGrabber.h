#pragma once

#include "platform/HotkeyGrabber.h"

#include <QHash>

#include <optional>

// Grabs nothing on the desktop: records which combinations are taken and lets the test press
// them.
class FakeHotkeyGrabber : public HotkeyGrabber {
    Q_OBJECT
public:
    using HotkeyGrabber::HotkeyGrabber;

    std::optional<HotkeyError> refusal; // every grab fails with it while set

    std::variant<int, HotkeyError> grab(QKeyCombination combination) override {
        if (refusal)
            return *refusal;
        const int id = m_nextId++;
        m_grabbed.insert(id, combination);
        return id;
    }
    void ungrab(int id) override { m_grabbed.remove(id); }
    bool isShortcutKeyDown() const override { return false; } // presses have no length here

    bool isGrabbed(QKeyCombination combination) const {
        return !m_grabbed.keys(combination).isEmpty();
    }
    // Presses a grabbed combination; false when it is not grabbed.
    bool press(QKeyCombination combination) {
        const QList<int> ids = m_grabbed.keys(combination);
        for (const int id : ids)
            emit activated(id);
        return !ids.isEmpty();
    }

private:
    QHash<int, QKeyCombination> m_grabbed;
    int m_nextId = 1;
};

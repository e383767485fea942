#pragma once

#include <QKeyCombination>

// Synthesized keystrokes sent to whatever application has the keyboard focus.
class KeySynthesizer {
public:
    virtual ~KeySynthesizer() = default;

    // The process's synthesizer on the desktop session.
    static KeySynthesizer& system();

    // Whether keystrokes can be sent at all (the "trusted" state of paste at the cursor).
    virtual bool isAvailable() const = 0;

    // Presses and releases the combination. Modifier keys the user still holds are released
    // first, so that they do not join it. False when nothing could be sent.
    virtual bool send(QKeyCombination combination) = 0;
};

#pragma once

#include "platform/KeySynthesizer.h"

// Keystrokes through the XTEST extension on Qt's X connection. "Available" means the session
// is X11 and XTEST answers.
class X11KeySynthesizer : public KeySynthesizer {
public:
    bool isAvailable() const override;
    bool send(QKeyCombination combination) override;
};

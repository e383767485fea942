#pragma once

#include "platform/KeySynthesizer.h"

#include <QList>

// A key synthesizer that records what it was asked to send and sends nothing.
class FakeKeySynthesizer : public KeySynthesizer {
public:
    bool available = true;
    bool sendSucceeds = true;
    QList<QKeyCombination> sent;

    bool isAvailable() const override { return available; }
    bool send(QKeyCombination combination) override {
        sent.append(combination);
        return available && sendSucceeds;
    }
};

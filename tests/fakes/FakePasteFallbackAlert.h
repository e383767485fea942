#pragma once

#include "app/PasteFallbackAlert.h"

#include <QStringList>

#include <functional>

// Answers at once; records each message it was shown with and runs `whileShown` meanwhile.
class FakePasteFallbackAlert : public PasteFallbackAlert {
public:
    QStringList shown;
    std::function<void()> whileShown;

    QCoro::Task<> show(QString fallbackMessage) override {
        shown.append(fallbackMessage);
        if (whileShown)
            whileShown();
        co_return;
    }
};

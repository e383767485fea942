#pragma once

#include "app/PasteFallbackAlert.h"

#include <QString>

// The paste fallback alert as a warning message box: "Open system settings" (the default)
// starts the desktop's settings, or says what to do when there are none; "Later" closes it.
class PasteFallbackDialog : public PasteFallbackAlert {
public:
    static const QString messageText;
    static const QString advice;
    static const QString noSettingsText;

    static PasteFallbackDialog& shared();

    QCoro::Task<> show(QString fallbackMessage) override;
};

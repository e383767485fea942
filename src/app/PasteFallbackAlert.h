#pragma once

#include <QCoroTask>
#include <QString>

// The modal alert of a dictation whose paste could not be sent (the text is on the clipboard):
// it says why paste at the cursor needs an X11 session and offers the desktop's settings.
// GUI thread only.
class PasteFallbackAlert {
public:
    virtual ~PasteFallbackAlert() = default;

    // Shows the alert with the delivery's fallback message and returns once the user answered.
    virtual QCoro::Task<> show(QString fallbackMessage) = 0;
};

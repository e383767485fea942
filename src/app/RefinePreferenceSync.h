#pragma once

#include <qcoro/qcorotask.h>

class AccountService;
class AppSettings;
class MurvaneAPI;

// Keeps the refine setting and the account's preference in step: a preference that arrives
// with the profile overwrites the setting without being sent back, and a change by the user
// is sent to the service while someone is signed in (failures are dropped).
class RefinePreferenceSync {
public:
    // Connects the three; the objects must live as long as the application.
    static void install(AppSettings& settings, AccountService& account, MurvaneAPI& api);

    // One push of the setting's current value, when signed in (or offline) with a token.
    static QCoro::Task<void> push(AppSettings& settings, AccountService& account, MurvaneAPI& api);
};

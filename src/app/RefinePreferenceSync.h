#pragma once

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class AccountService;
class AppSettings;
class MurvaneAPI;

// Keeps the refine setting and the account's preference in step: a preference that arrives
// with the profile overwrites the setting without being sent back, and a change by the user
// is sent to the service while someone is signed in. A change the service has not taken (the
// push failed, or is still running) stays the user's: a preference that arrives meanwhile
// does not overwrite it, and a failed push is logged and sent again, with the latest value,
// after the next successful call to the service or when that user is signed in again.
class RefinePreferenceSync : public QObject {
    Q_OBJECT
public:
    // Connects the three; the objects must live as long as the application. The sync belongs
    // to the account service.
    static void install(AppSettings& settings, AccountService& account, MurvaneAPI& api);

private:
    RefinePreferenceSync(AppSettings& settings, AccountService& account, MurvaneAPI& api);

    void userChanged();
    void sendAgainIfUnsent();
    void followAccount();
    void applyServerPreference(bool refine);
    std::optional<QString> signedInUser() const;
    // One push of the setting's current value, when a token is stored.
    QCoro::Task<void> push();

    AppSettings& m_settings;
    AccountService& m_account;
    MurvaneAPI& m_api;
    std::optional<QString> m_unsentFor; // the user whose account lacks the latest choice
    int m_pushesRunning = 0;
};

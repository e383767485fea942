#pragma once

#include "ui/settings/SettingsPane.h"

#include <QCoroTask>

class AccountService;
class SettingsSection;
struct UserProfile;
struct WindowContext;

// Signs in through the web sign-in, shows who is signed in (with a banner while the service
// could not be reached, and a retry), and signs out. Follows the account's state.
class AccountPane : public SettingsPane {
    Q_OBJECT
public:
    explicit AccountPane(const WindowContext& context, QWidget* parent = nullptr);

    QCoro::Task<void> startSignIn();
    QCoro::Task<void> retry();

private:
    void showState();
    QWidget* identity(const UserProfile& profile);
    QWidget* offlineBanner(const QString& reason);

    AccountService& m_account;
    QList<QWidget*> m_shown;
    QString m_signInError;
    bool m_signingIn = false;
    bool m_retrying = false;
};

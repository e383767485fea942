#pragma once

#include "account/AccountService.h"
#include "account/PromptCatalog.h"
#include "fakes/FakeMurvaneService.h"
#include "service/MurvaneAPI.h"

#include <QList>
#include <QUrl>

// A real account service over the fake service on loopback and the session's keyring, with a
// stand-in browser that records the pages it is asked to open. Making one empties the three
// keyring items of the account and points the client at the fake (access token "access-0",
// refresh token "refresh-0"); destroying it gives up a pending sign-in and the override.
class AccountTestBed {
public:
    AccountTestBed();
    ~AccountTestBed();
    AccountTestBed(const AccountTestBed&) = delete;
    AccountTestBed& operator=(const AccountTestBed&) = delete;

    // Whether the fake service listens (check it before anything else).
    [[nodiscard]] bool started() const { return m_started; }
    // The "state" item of the last login page opened.
    [[nodiscard]] QString lastLoginState() const;
    // Stores "access-0" and "refresh-0" as a stored sign-in.
    [[nodiscard]] bool storeSignIn() const;

    FakeMurvaneService fake;
    MurvaneAPI api;
    PromptCatalog catalog{api};
    AccountService account{api, catalog};
    QList<QUrl> openedPages;
    bool browserWorks = true;

private:
    bool m_started = false;
};

/*
 * Sets up and clears the state that account tests share outside the object, so two beds must not
 * overlap: they use the same keyring items, and destroying one clears the override the other
 * relies on.
 */
#include "fakes/AccountTestBed.h"

#include "account/KeychainStore.h"
#include "service/MRVEndpoints.h"

#include <QUrlQuery>

AccountTestBed::AccountTestBed() {
    for (const QString& item :
         {KeychainStore::accessTokenAccount, KeychainStore::refreshTokenAccount,
          KeychainStore::cachedProfileAccount})
        KeychainStore::remove(item);
    m_started = fake.start();
    fake.setAccessToken(QStringLiteral("access-0"));
    fake.setRefreshToken(QStringLiteral("refresh-0"));
    MRVEndpoints::apiBaseOverride() = fake.baseUrl();
    account.setUrlOpener([this](const QUrl& url) {
        openedPages.append(url);
        return browserWorks;
    });
}

AccountTestBed::~AccountTestBed() {
    account.cancelSignIn();
    MRVEndpoints::apiBaseOverride().reset();
}

QString AccountTestBed::lastLoginState() const {
    if (openedPages.isEmpty())
        return {};
    return QUrlQuery(openedPages.last()).queryItemValue(QStringLiteral("state"));
}

bool AccountTestBed::storeSignIn() const {
    // setKey() yields a value only on failure, hence the negations. If the first write fails, the
    // second is not tried.
    return !KeychainStore::setKey(QStringLiteral("access-0"), KeychainStore::accessTokenAccount) &&
           !KeychainStore::setKey(QStringLiteral("refresh-0"), KeychainStore::refreshTokenAccount);
}

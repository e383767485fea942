/*
 * Tracks one user whose latest choice has not reached the service, and lets that mark decide which
 * side wins. A change by the user sets the mark and starts a push; a successful push clears it.
 * While it is set, incoming preferences are ignored and later successful calls or account changes
 * trigger another attempt.
 */
#include "app/RefinePreferenceSync.h"

#include "account/AccountService.h"
#include "app/AppSettings.h"
#include "service/MurvaneAPI.h"

#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcRefineSync, "com.murvane.mac.RefinePreferenceSync")

void RefinePreferenceSync::install(AppSettings& settings, AccountService& account,
                                   MurvaneAPI& api) {
    // The pointer is not kept because the constructor makes the account service the QObject
    // parent, which deletes the sync.
    new RefinePreferenceSync(settings, account, api);
}

RefinePreferenceSync::RefinePreferenceSync(AppSettings& settings, AccountService& account,
                                           MurvaneAPI& api)
    : QObject(&account)
    , m_settings(settings)
    , m_account(account)
    , m_api(api) {
    account.setServerPreferenceHandler([this](bool refine) { applyServerPreference(refine); });
    // The settings may call this after the sync is gone, hence the guarded pointer.
    settings.setRefinePreferencePush([sync = QPointer(this)] {
        if (sync)
            sync->userChanged();
    });
    connect(&api, &MurvaneAPI::callSucceeded, this, &RefinePreferenceSync::sendAgainIfUnsent);
    connect(&account, &AccountService::stateChanged, this, &RefinePreferenceSync::followAccount);
}

std::optional<QString> RefinePreferenceSync::signedInUser() const {
    if (!m_account.state().isSignedIn())
        return std::nullopt;
    return m_account.state().profile()->id;
}

void RefinePreferenceSync::userChanged() {
    // When signed out this clears the mark, so the choice stays local.
    m_unsentFor = signedInUser();
    if (m_unsentFor)
        push();
}

void RefinePreferenceSync::applyServerPreference(bool refine) {
    if (!m_unsentFor)
        m_settings.applyServerPreference(refine);
}

void RefinePreferenceSync::sendAgainIfUnsent() {
    // A running push blocks a resend, not a new change by the user; pushes can therefore overlap,
    // which is why they are counted.
    if (m_unsentFor && m_pushesRunning == 0 && signedInUser() == m_unsentFor)
        push();
}

void RefinePreferenceSync::followAccount() {
    const std::optional<QString> user = signedInUser();
    if (!m_unsentFor || !user)
        return;
    if (*user == *m_unsentFor) {
        sendAgainIfUnsent();
        return;
    }
    // Another user: the choice was not theirs, and their account's preference counts.
    m_unsentFor.reset();
    // A profile without a preference leaves the setting as it is.
    if (const std::optional<bool> refine = m_account.state().profile()->refineTranscript)
        m_settings.applyServerPreference(*refine);
}

QCoro::Task<void> RefinePreferenceSync::push() {
    const std::optional<QString> token = m_account.accessToken();
    // The mark stays set, so a later trigger tries again.
    if (!token)
        co_return;
    const bool refine = m_settings.refineWithLLM();
    const QJsonObject fields{{QStringLiteral("refineTranscript"), refine}};
    ++m_pushesRunning;
    QPointer<RefinePreferenceSync> self(this);
    auto request = m_api.updateConfig(*token, fields);
    const APIResult<void> sent = co_await request;
    // The sync may have been destroyed during the wait; no member may be touched then.
    if (!self)
        co_return;
    --m_pushesRunning;
    if (!sent.ok()) {
        qCWarning(lcRefineSync, "refine preference not sent: %s",
                  qUtf8Printable(sent.error().logText()));
        co_return;
    }
    // If true was sent and the user switched to false meanwhile, the values differ and the mark
    // stays, so false is still owed.
    if (m_settings.refineWithLLM() == refine)
        m_unsentFor.reset();
}

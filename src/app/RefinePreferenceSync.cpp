#include "app/RefinePreferenceSync.h"

#include "account/AccountService.h"
#include "app/AppSettings.h"
#include "service/MurvaneAPI.h"

#include <QJsonObject>

void RefinePreferenceSync::install(AppSettings& settings, AccountService& account,
                                   MurvaneAPI& api) {
    account.setServerPreferenceHandler(
        [&settings](bool refine) { settings.applyServerPreference(refine); });
    settings.setRefinePreferencePush([&settings, &account, &api] { push(settings, account, api); });
}

QCoro::Task<void> RefinePreferenceSync::push(AppSettings& settings, AccountService& account,
                                             MurvaneAPI& api) {
    if (!account.state().isSignedIn())
        co_return;
    const std::optional<QString> token = account.accessToken();
    if (!token)
        co_return;
    const QJsonObject fields{{QStringLiteral("refineTranscript"), settings.refineWithLLM()}};
    auto request = api.updateConfig(*token, fields);
    co_await request;
}

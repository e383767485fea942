/*
 * Queues whole favourite sets, tagged with the user who made them, and sends them through a single
 * running pump. send starts pump only when none is at work, so a change made during a request is
 * picked up by the loop already running. The stateChanged handler connected in of thins the same
 * queue, and pump compares the user again both before a request and before showing its error.
 */
#include "app/FavouriteSync.h"

#include "account/AccountService.h"
#include "platform/ToastPresenter.h"
#include "service/MurvaneAPI.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

FavouriteSync::FavouriteSync(MurvaneAPI& api, AccountAccess access, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_access(std::move(access)) {}

FavouriteSync& FavouriteSync::of(AccountService& account, MurvaneAPI& api) {
    if (auto* existing = account.findChild<FavouriteSync*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    auto* sync = new FavouriteSync(api, AccountAccess::of(account), &account);
    QObject::connect(&account, &AccountService::stateChanged, sync, [sync, &account] {
        const std::optional<QString> user = account.state().isSignedIn()
                                                ? std::optional(account.state().profile()->id)
                                                : std::nullopt;
        QList<Pending>& queue = sync->m_queue;
        // When signed out, user is empty and differs from every queued id, so the whole queue is
        // dropped.
        queue.removeIf([&user](const Pending& pending) { return pending.userID != user; });
    });
    return *sync;
}

void FavouriteSync::send(const QStringList& favouriteIDs) {
    const std::optional<QString> user = m_access.signedInUserID();
    if (!user || !m_access.usableAccessToken())
        return;
    m_queue.append({*user, favouriteIDs});
    if (!m_sending)
        pump();
}

QCoro::Task<void> FavouriteSync::pump() {
    m_sending = true;
    QPointer<FavouriteSync> self(this);
    while (!m_queue.isEmpty()) {
        const Pending next = m_queue.takeFirst();
        // Read now, not when queued: only the user who made the change may send it.
        if (m_access.signedInUserID() != next.userID)
            continue;
        const std::optional<QString> token = m_access.usableAccessToken();
        if (!token)
            continue;
        const QJsonObject fields{
            {QStringLiteral("favouritePrompts"), QJsonArray::fromStringList(next.ids)}};
        const APIResult<void> sent = co_await m_api.updateConfig(*token, fields);
        // The object may be gone after the wait; no member, m_sending included, may be touched
        // then.
        if (!self)
            co_return;
        if (!sent.ok() && m_access.signedInUserID() == next.userID)
            ToastPresenter::error(sent.error().message());
    }
    m_sending = false;
    emit idle();
}

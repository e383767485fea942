#pragma once

#include "app/AccountAccess.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class AccountService;
class MurvaneAPI;

// Sends the user's favourite formats to the service ("user/config", {"favouritePrompts":
// [...]}) one request after another, in the order the changes were made, so that the last
// request carries the final set. It outlives the settings window: closing the window or
// switching panes keeps the queued requests. A request goes out only with the token of the
// user who made the change: sign-out or a switch to another user drops what is still queued.
// A failure is posted as an error notification and not repeated. GUI thread only.
class FavouriteSync : public QObject {
    Q_OBJECT
public:
    FavouriteSync(MurvaneAPI& api, AccountAccess access, QObject* parent = nullptr);

    // The account's sync, made on first use as a child of the account service (so it lives as
    // long as the account); it follows the account's sign-in state.
    static FavouriteSync& of(AccountService& account, MurvaneAPI& api);

    // Queues the whole set for the user signed in now; nothing when nobody is signed in or no
    // token is stored.
    void send(const QStringList& favouriteIDs);

signals:
    // The queue ran dry.
    void idle();

private:
    struct Pending {
        QString userID;
        QStringList ids;
    };

    QCoro::Task<void> pump();

    MurvaneAPI& m_api;
    AccountAccess m_access;
    QList<Pending> m_queue;
    bool m_sending = false;
};

#pragma once

#include "account/AccountError.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <functional>

// One web sign-in waiting in the user's browser. The browser hands its result back to the
// application through the "mrv-desktop:" URL (see DeepLinkHandler), never to the session, so a
// session ends either handed over to that callback, or with `userCancelled`: cancelled by the
// user or by a newer attempt, or expired after its time limit. `finished` is emitted once.
class WebSignInSession : public QObject {
    Q_OBJECT
public:
    // Opens a URL in the user's browser; false when no browser took it.
    using UrlOpener = std::function<bool(const QUrl&)>;

    WebSignInSession(UrlOpener opener, std::chrono::milliseconds timeLimit,
                     QObject* parent = nullptr);

    // Opens the login page; false (and no `finished`) when the browser could not be started.
    bool start(const QUrl& loginUrl);
    // Ends the session with `userCancelled`; nothing once it has finished.
    void cancel();
    // Ends the session because a callback completes the sign-in instead.
    void handOver();

    [[nodiscard]] bool wasHandedOver() const { return m_handedOver; }

signals:
    void finished(const AccountError& error);

private:
    void finish();

    UrlOpener m_opener;
    QTimer m_expiry;
    bool m_finished = false;
    bool m_handedOver = false;
};

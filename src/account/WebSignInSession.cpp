/*
 * The timer, cancel() and handOver() all end in finish(), where a flag lets only the first
 * through. A hand-over emits the same error as a cancellation, so listeners tell them apart with
 * wasHandedOver().
 */
#include "account/WebSignInSession.h"

WebSignInSession::WebSignInSession(UrlOpener opener, std::chrono::milliseconds timeLimit,
                                   QObject* parent)
    : QObject(parent)
    , m_opener(std::move(opener)) {
    m_expiry.setSingleShot(true);
    m_expiry.setInterval(timeLimit);
    connect(&m_expiry, &QTimer::timeout, this, &WebSignInSession::finish);
}

bool WebSignInSession::start(const QUrl& loginUrl) {
    if (!m_opener(loginUrl))
        return false;
    m_expiry.start();
    return true;
}

void WebSignInSession::cancel() {
    finish();
}

void WebSignInSession::handOver() {
    // Set before finish() emits, so a directly connected slot already sees it.
    if (!m_finished)
        m_handedOver = true;
    finish();
}

void WebSignInSession::finish() {
    if (m_finished)
        return;
    m_finished = true;
    m_expiry.stop();
    emit finished(AccountError(AccountError::Kind::userCancelled));
}

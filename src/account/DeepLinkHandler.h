#pragma once

#include <QString>

class AccountService;

// Takes a "mrv-desktop:" sign-in callback that reached the application (the browser's return,
// handed over by a second start). It completes the pending web sign-in only when the URL
// carries a non-empty "token" and the pending sign-in's "state"; every other URL is ignored
// without a message, and a URL without a token never uses up the pending state.
class DeepLinkHandler {
public:
    static inline const QString scheme = QStringLiteral("mrv-desktop");

    // True when the link (the URL's text as passed to the application, whose scheme must be
    // exactly "mrv-desktop") was accepted; the sign-in then completes asynchronously and its
    // outcome shows in the account's state.
    static bool handle(const QString& link, AccountService& account);
};

#pragma once

#include <QString>

// An error of the web sign-in, with its fixed message.
class AccountError {
public:
    enum class Kind {
        keychainWriteFailed, // the detail is the keyring's description
        userCancelled,
        malformedCallback,
        couldNotStartSession,
        missingPresentationAnchor,
        stateMismatch,
    };

    explicit AccountError(Kind kind, QString detail = {})
        : m_kind(kind)
        , m_detail(std::move(detail)) {}

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] QString message() const;

    bool operator==(const AccountError&) const = default;

private:
    Kind m_kind;
    QString m_detail;
};

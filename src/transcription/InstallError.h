#pragma once

#include <QString>

// Why an Indic model install failed; every kind has a fixed English message.
class InstallError {
public:
    enum class Kind {
        network,          // a failed request, HTTP status or extraction, with a detail text
        checksumMismatch, // a file whose digest (or, unpacked, size) differs from the manifest's
        described,        // any other failure, its message given in full
    };

    static InstallError network(const QString& detail);
    static InstallError checksumMismatch(const QString& file, const QString& expected,
                                         const QString& actual);
    static InstallError described(const QString& message);

    // The connection failures the user can act on.
    static InstallError noConnection();
    static InstallError timedOut();
    static InstallError hostUnreachable();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] const QString& detail() const { return m_detail; }
    [[nodiscard]] const QString& file() const { return m_file; }
    [[nodiscard]] const QString& expected() const { return m_expected; }
    [[nodiscard]] const QString& actual() const { return m_actual; }

    // The text shown to the user.
    [[nodiscard]] QString userFacingMessage() const;
    // The text for the log (adds the expected and actual values of a mismatch).
    [[nodiscard]] QString description() const;

    bool operator==(const InstallError&) const = default;

private:
    explicit InstallError(Kind kind)
        : m_kind(kind) {}

    Kind m_kind;
    QString m_detail;
    QString m_file;
    QString m_expected;
    QString m_actual;
};

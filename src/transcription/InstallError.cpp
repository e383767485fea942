/*
 * Builds install errors through factories and turns them into text for the user and for the log.
 * Each factory sets the kind and fills just the fields that kind's text reads; the others stay
 * empty. The connection failures are described errors with fixed messages, so they are told apart
 * by their text and not by kind().
 */
#include "transcription/InstallError.h"

InstallError InstallError::network(const QString& detail) {
    InstallError error(Kind::network);
    error.m_detail = detail;
    return error;
}

InstallError InstallError::checksumMismatch(const QString& file, const QString& expected,
                                            const QString& actual) {
    InstallError error(Kind::checksumMismatch);
    error.m_file = file;
    error.m_expected = expected;
    error.m_actual = actual;
    return error;
}

InstallError InstallError::described(const QString& message) {
    InstallError error(Kind::described);
    error.m_detail = message;
    return error;
}

InstallError InstallError::noConnection() {
    return described(QStringLiteral("No internet connection."));
}

InstallError InstallError::timedOut() {
    return described(QStringLiteral("Connection timed out — check your network and retry."));
}

InstallError InstallError::hostUnreachable() {
    return described(QStringLiteral("Could not reach the model host. Try again later."));
}

QString InstallError::userFacingMessage() const {
    switch (m_kind) {
    case Kind::network:
        return QStringLiteral("Download failed: ") + m_detail;
    case Kind::checksumMismatch:
        return QStringLiteral("File integrity check failed for ") + m_file +
               QStringLiteral(". Try again.");
    case Kind::described:
        return m_detail;
    }
    // Reached only when m_kind holds a value outside the enum.
    return {};
}

QString InstallError::description() const {
    // A mismatch with expected "x" and actual "y" ends in "Try again. (expected x, got y)"; other
    // kinds log the user's text unchanged.
    if (m_kind == Kind::checksumMismatch)
        return userFacingMessage() + QStringLiteral(" (expected ") + m_expected +
               QStringLiteral(", got ") + m_actual + QLatin1Char(')');
    return userFacingMessage();
}

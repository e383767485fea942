#pragma once

#include <QString>

// What a dictation is doing: idle, recording, uploading, transcribing, refining, or failed with
// a message for the user. Two phases are equal when they are the same case and, for an error,
// carry the same message.
class AppPhase {
public:
    enum class Kind { idle, recording, uploading, transcribing, refining, error };

    AppPhase() = default;

    static AppPhase idle() { return AppPhase(Kind::idle); }
    static AppPhase recording() { return AppPhase(Kind::recording); }
    static AppPhase uploading() { return AppPhase(Kind::uploading); }
    static AppPhase transcribing() { return AppPhase(Kind::transcribing); }
    static AppPhase refining() { return AppPhase(Kind::refining); }
    static AppPhase error(const QString& message) { return AppPhase(Kind::error, message); }

    Kind kind() const { return m_kind; }
    // The user-facing message of an error; empty for every other case.
    const QString& message() const { return m_message; }

    friend bool operator==(const AppPhase&, const AppPhase&) = default;

private:
    explicit AppPhase(Kind kind, const QString& message = {})
        : m_kind(kind)
        , m_message(message) {}

    Kind m_kind = Kind::idle;
    QString m_message;
};

#pragma once

#include <QString>

// The on-device engine's current or most recent model load.
class LocalWhisperLoadState {
public:
    enum class Kind {
        downloading, // progress: fraction of the model file fetched, 0 to 1
        failed,      // message: why the last load failed
        idle,        // no load has started since launch
        loading,     // the recognizer is being created from the model file
        ready,       // the last load succeeded
    };

    LocalWhisperLoadState() = default;
    static LocalWhisperLoadState downloading(double progress);
    static LocalWhisperLoadState failed(const QString& message);
    static LocalWhisperLoadState idle() { return {}; }
    static LocalWhisperLoadState loading();
    static LocalWhisperLoadState ready();

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] const QString& message() const { return m_message; }

    friend bool operator==(const LocalWhisperLoadState&, const LocalWhisperLoadState&) = default;

private:
    LocalWhisperLoadState(Kind kind, double progress, const QString& message)
        : m_kind(kind)
        , m_progress(progress)
        , m_message(message) {}

    Kind m_kind = Kind::idle;
    double m_progress = 0.0;
    QString m_message;
};

#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The activity pill's state. The dictation coordinator is its only writer; the pill reads it
// and calls the three callbacks when its stop, cancel and Retry buttons are pressed. Every
// setter but the callbacks' notifies only on a real change. GUI thread only.
class RecordingActivityState : public QObject {
    Q_OBJECT
public:
    // What the pill shows.
    class DisplayPhase {
    public:
        enum class Kind {
            done,
            error,
            notice,
            working,
            hidden,
            recording,
            uploading,
            transcribing,
            refining,
            cancelled
        };

        DisplayPhase() = default;

        static DisplayPhase done(const QString& message) { return {Kind::done, message}; }
        static DisplayPhase error(const QString& message) { return {Kind::error, message}; }
        static DisplayPhase notice(const QString& message, bool isError) {
            return {Kind::notice, message, isError};
        }
        static DisplayPhase working(const QString& message) { return {Kind::working, message}; }
        static DisplayPhase hidden() { return {Kind::hidden}; }
        static DisplayPhase recording() { return {Kind::recording}; }
        static DisplayPhase uploading() { return {Kind::uploading}; }
        static DisplayPhase transcribing() { return {Kind::transcribing}; }
        static DisplayPhase refining() { return {Kind::refining}; }
        static DisplayPhase cancelled() { return {Kind::cancelled}; }

        Kind kind() const { return m_kind; }
        // The message of done, error, notice and working; empty for the other cases.
        const QString& message() const { return m_message; }
        // Whether a notice takes the error look; false for every other case.
        bool isError() const { return m_isError; }

        friend bool operator==(const DisplayPhase&, const DisplayPhase&) = default;

    private:
        DisplayPhase(Kind kind, const QString& message = {}, bool isError = false)
            : m_kind(kind)
            , m_message(message)
            , m_isError(isError) {}

        Kind m_kind = Kind::hidden;
        QString m_message;
        bool m_isError = false;
    };

    using Callback = std::function<void()>;

    explicit RecordingActivityState(QObject* parent = nullptr);

    const DisplayPhase& phase() const { return m_phase; }
    void setPhase(const DisplayPhase& phase);

    const QString& liveTranscript() const { return m_liveTranscript; }
    void setLiveTranscript(const QString& text);

    const std::optional<QDateTime>& recordingStartedAt() const { return m_recordingStartedAt; }
    void setRecordingStartedAt(const std::optional<QDateTime>& startedAt);

    const std::optional<QString>& languageTag() const { return m_languageTag; }
    void setLanguageTag(const std::optional<QString>& tag);

    bool isOffline() const { return m_isOffline; }
    void setOffline(bool offline);

    // Seconds; when present the pill counts the remaining time down instead of up.
    const std::optional<double>& recordingDurationLimit() const { return m_durationLimit; }
    void setRecordingDurationLimit(const std::optional<double>& seconds);

    const Callback& onStop() const { return m_onStop; }
    void setOnStop(Callback callback);
    const Callback& onCancel() const { return m_onCancel; }
    void setOnCancel(Callback callback);
    const Callback& onRetry() const { return m_onRetry; }
    void setOnRetry(Callback callback);

signals:
    void phaseChanged();
    void liveTranscriptChanged();
    void recordingStartedAtChanged();
    void languageTagChanged();
    void isOfflineChanged();
    void recordingDurationLimitChanged();
    void onStopChanged();

private:
    DisplayPhase m_phase;
    QString m_liveTranscript;
    std::optional<QDateTime> m_recordingStartedAt;
    std::optional<QString> m_languageTag;
    bool m_isOffline = false;
    std::optional<double> m_durationLimit;
    Callback m_onStop;
    Callback m_onCancel;
    Callback m_onRetry;
};

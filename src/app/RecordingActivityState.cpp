/*
 * Stores the values the pill displays and announces their changes. A value setter compares, stores
 * and only then emits, so a slot that reads back through the getter sees the new value and a
 * repeated write stays silent.
 */
#include "app/RecordingActivityState.h"

RecordingActivityState::RecordingActivityState(QObject* parent)
    : QObject(parent) {}

void RecordingActivityState::setPhase(const DisplayPhase& phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

void RecordingActivityState::setLiveTranscript(const QString& text) {
    if (text == m_liveTranscript)
        return;
    m_liveTranscript = text;
    emit liveTranscriptChanged();
}

void RecordingActivityState::setRecordingStartedAt(const std::optional<QDateTime>& startedAt) {
    if (startedAt == m_recordingStartedAt)
        return;
    m_recordingStartedAt = startedAt;
    emit recordingStartedAtChanged();
}

void RecordingActivityState::setLanguageTag(const std::optional<QString>& tag) {
    if (tag == m_languageTag)
        return;
    m_languageTag = tag;
    emit languageTagChanged();
}

void RecordingActivityState::setOffline(bool offline) {
    if (offline == m_isOffline)
        return;
    m_isOffline = offline;
    emit isOfflineChanged();
}

// An absent limit and a limit of 0 seconds differ: going from none to 0.0 notifies, while none to
// none does not.
void RecordingActivityState::setRecordingDurationLimit(const std::optional<double>& seconds) {
    // NaN never equals itself, so storing one always notifies.
    if (seconds.has_value() == m_durationLimit.has_value() &&
        (!seconds || *seconds == *m_durationLimit))
        return;
    m_durationLimit = seconds;
    emit recordingDurationLimitChanged();
}

// std::function objects cannot be compared with each other, so this notifies on every call, even
// with an equivalent callback.
void RecordingActivityState::setOnStop(Callback callback) {
    m_onStop = std::move(callback);
    emit onStopChanged();
}

// No signal follows, so a reader has to fetch the callback when it needs it.
void RecordingActivityState::setOnCancel(Callback callback) {
    m_onCancel = std::move(callback);
}

void RecordingActivityState::setOnRetry(Callback callback) {
    m_onRetry = std::move(callback);
}

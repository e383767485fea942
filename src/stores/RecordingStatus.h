#pragma once

#include "stores/JsonValue.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// How far the transcription of a recording got. Three of the four cases carry one text: the
// note identifier while the service processes it, the transcript once it succeeded, the
// user-facing message once it failed.
class RecordingStatus {
public:
    enum class Case { awaiting, processing, succeeded, failed };

    RecordingStatus() = default;

    static RecordingStatus awaiting() { return {}; }
    static RecordingStatus processing(const QString& noteId) { return {Case::processing, noteId}; }
    static RecordingStatus succeeded(const QString& transcript) {
        return {Case::succeeded, transcript};
    }
    static RecordingStatus failed(const QString& error) { return {Case::failed, error}; }

    Case kind() const { return m_case; }
    bool isSucceeded() const { return m_case == Case::succeeded; }
    // The case's text; empty for `awaiting`.
    const QString& payload() const { return m_payload; }

    std::optional<QString> noteId() const { return textOf(Case::processing); }
    std::optional<QString> transcript() const { return textOf(Case::succeeded); }
    std::optional<QString> error() const { return textOf(Case::failed); }

    friend bool operator==(const RecordingStatus&, const RecordingStatus&) = default;

    // {"awaiting": {}}, {"processing": {"noteId": ...}}, {"succeeded": {"transcript": ...}},
    // {"failed": {"error": ...}}
    void writeJson(JsonWriter& writer) const;
    // Exactly one of the four case names (members of other names are ignored); its value an
    // object holding the case's text member. On failure, `problem` says why.
    static std::optional<RecordingStatus> fromJson(const JsonValue& object, QString* problem);

private:
    RecordingStatus(Case kind, const QString& payload)
        : m_case(kind)
        , m_payload(payload) {}

    std::optional<QString> textOf(Case kind) const {
        if (m_case != kind)
            return std::nullopt;
        return m_payload;
    }

    Case m_case = Case::awaiting;
    QString m_payload;
};

inline size_t qHash(const RecordingStatus& status, size_t seed = 0) {
    return qHashMulti(seed, static_cast<int>(status.kind()), status.payload());
}

#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// A note as the service returns it: its transcription status and its recordings' texts.
struct V2NoteDetail {
    struct Recording {
        QString text;
        bool operator==(const Recording&) const = default;
    };

    QString transcriptStatus;
    QList<Recording> recordings;

    // The recordings' texts in order, joined with one space; nothing trimmed or skipped.
    [[nodiscard]] QString transcript() const;

    static std::optional<V2NoteDetail> fromJson(const QJsonValue& value);
    bool operator==(const V2NoteDetail&) const = default;
};

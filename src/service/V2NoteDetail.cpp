/*
 * Decodes a note from the service's JSON, where one bad part fails the whole note, and joins its
 * recordings' texts into a transcript.
 */
#include "service/V2NoteDetail.h"

#include "service/WireJson.h"

#include <QJsonArray>
#include <QStringList>

QString V2NoteDetail::transcript() const {
    QStringList texts;
    for (const Recording& recording : recordings)
        texts.append(recording.text);
    return texts.join(QLatin1Char(' '));
}

std::optional<V2NoteDetail> V2NoteDetail::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto status = WireJson::requiredString(object, QStringLiteral("transcriptStatus"));
    // A missing member reads as undefined and fails the array test below, while an empty array
    // gives a valid note whose transcript is empty.
    const QJsonValue recordings = object.value(QStringLiteral("recordings"));
    if (!status || !recordings.isArray())
        return std::nullopt;
    V2NoteDetail note{*status, {}};
    for (const QJsonValue& element : recordings.toArray()) {
        // toObject() turns a non-object into an empty object, so this read yields none instead of
        // failing.
        const auto text = WireJson::requiredString(element.toObject(), QStringLiteral("text"));
        if (!element.isObject() || !text)
            return std::nullopt;
        note.recordings.append({*text});
    }
    return note;
}

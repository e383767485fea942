/*
 * Writes a recording as a JSON object, reads it back, and gives its usable length and hash.
 * Reading takes the fields through one JsonFields object that remembers failure; the source and
 * status are examined only while nothing has failed, and a recording is returned only if that
 * still holds at the end.
 */
#include "stores/StoredRecording.h"

#include "core/CheckedNumber.h"
#include "stores/IsoDate.h"
#include "stores/JsonFields.h"

// The calls themselves make the sorted order of the keys, so a new field has to be put in at its
// alphabetical place.
void StoredRecording::writeJson(JsonWriter& writer) const {
    writer.beginObject();
    writer.key("createdAt");
    writer.value(IsoDate::format(createdAt));
    if (deliveredTo) {
        writer.key("deliveredTo");
        JsonFields::writeDestination(writer, *deliveredTo);
    }
    if (duration) {
        writer.key("duration");
        writer.value(*duration);
    }
    writer.key("fileName");
    writer.value(fileName);
    writer.key("fileSize");
    writer.value(fileSize);
    writer.key("id");
    writer.value(JsonFields::uuidText(id));
    if (language) {
        writer.key("language");
        writer.value(*language);
    }
    writer.key("source");
    writer.value(rawValue(source));
    writer.key("status");
    status.writeJson(writer);
    if (wasOnline) {
        writer.key("wasOnline");
        writer.value(*wasOnline);
    }
    writer.endObject();
}

std::optional<StoredRecording> StoredRecording::fromJson(const JsonValue& object,
                                                         QString* problem) {
    JsonFields fields(object);
    StoredRecording recording;
    recording.id = fields.requiredUuid("id");
    recording.createdAt = fields.requiredDate("createdAt");
    recording.fileName = fields.requiredString("fileName");
    const QString sourceText = fields.requiredString("source");
    const JsonValue* statusObject = fields.requiredObject("status");
    recording.fileSize = std::max<qint64>(0, fields.requiredInteger("fileSize"));
    const auto duration = fields.optionalNumber("duration");
    recording.deliveredTo = fields.optionalDestination("deliveredTo");
    recording.language = fields.optionalRepeatedString("language");
    recording.wasOnline = fields.optionalBool("wasOnline");

    if (fields.ok()) {
        if (const auto source = recordingSourceFromRawValue(sourceText))
            recording.source = *source;
        else
            fields.fail(QStringLiteral("unknown source \"%1\"").arg(sourceText));
    }
    // `statusObject` is dereferenced here, so this step must stay behind the ok() check.
    if (fields.ok()) {
        QString statusProblem;
        if (const auto status = RecordingStatus::fromJson(*statusObject, &statusProblem))
            recording.status = *status;
        else
            fields.fail(statusProblem);
    }
    if (!fields.ok()) {
        *problem = fields.problem();
        return std::nullopt;
    }
    // A number that is too large is kept and does not reject the record; usableDuration() filters
    // it on use.
    if (duration && *duration >= 0)
        recording.duration = duration;
    return recording;
}

std::optional<double> StoredRecording::usableDuration() const {
    return duration ? CheckedNumber::finiteInRange(*duration, 0, 2147483648.0) : std::nullopt;
}

// Hashes only some of the fields that == compares: equal recordings hash alike, and those that
// differ only in, say, language share a hash and are told apart by ==.
size_t qHash(const StoredRecording& recording, size_t seed) {
    return qHashMulti(seed, recording.id, recording.createdAt, recording.fileName, recording.status,
                      recording.fileSize);
}

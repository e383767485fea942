#include "stores/StoredRecording.h"

#include "stores/IsoDate.h"
#include "stores/JsonFields.h"

QJsonObject StoredRecording::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), JsonFields::uuidText(id)},
        {QStringLiteral("createdAt"), IsoDate::format(createdAt)},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("source"), rawValue(source)},
        {QStringLiteral("status"), status.toJson()},
        {QStringLiteral("fileSize"), fileSize},
    };
    if (duration)
        object.insert(QStringLiteral("duration"), *duration);
    if (deliveredTo)
        object.insert(QStringLiteral("deliveredTo"), deliveredTo->toJson());
    if (language)
        object.insert(QStringLiteral("language"), *language);
    if (wasOnline)
        object.insert(QStringLiteral("wasOnline"), *wasOnline);
    return object;
}

std::optional<StoredRecording> StoredRecording::fromJson(const QJsonObject& object,
                                                         QString* problem) {
    JsonFields fields(object);
    StoredRecording recording;
    recording.id = fields.requiredUuid(QLatin1String("id"));
    recording.createdAt = fields.requiredDate(QLatin1String("createdAt"));
    recording.fileName = fields.requiredString(QLatin1String("fileName"));
    const QString sourceText = fields.requiredString(QLatin1String("source"));
    const QJsonObject statusObject = fields.requiredObject(QLatin1String("status"));
    recording.fileSize = std::max<qint64>(0, fields.requiredInteger(QLatin1String("fileSize")));
    const auto duration = fields.optionalNumber(QLatin1String("duration"));
    recording.deliveredTo = fields.optionalDestination(QLatin1String("deliveredTo"));
    recording.language = fields.optionalString(QLatin1String("language"));
    recording.wasOnline = fields.optionalBool(QLatin1String("wasOnline"));

    if (fields.ok()) {
        if (const auto source = recordingSourceFromRawValue(sourceText))
            recording.source = *source;
        else
            fields.fail(QStringLiteral("unknown source \"%1\"").arg(sourceText));
    }
    if (fields.ok()) {
        QString statusProblem;
        if (const auto status = RecordingStatus::fromJson(statusObject, &statusProblem))
            recording.status = *status;
        else
            fields.fail(statusProblem);
    }
    if (!fields.ok()) {
        *problem = fields.problem();
        return std::nullopt;
    }
    if (duration && *duration >= 0)
        recording.duration = duration;
    return recording;
}

size_t qHash(const StoredRecording& recording, size_t seed) {
    return qHashMulti(seed, recording.id, recording.createdAt, recording.fileName, recording.status,
                      recording.fileSize);
}

#include "stores/FormatHistoryEntry.h"

#include "stores/IsoDate.h"
#include "stores/JsonFields.h"

QJsonObject FormatHistoryEntry::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), JsonFields::uuidText(id)},
        {QStringLiteral("createdAt"), IsoDate::format(createdAt)},
        {QStringLiteral("promptId"), promptId},
        {QStringLiteral("formatTitle"), formatTitle},
        {QStringLiteral("originalText"), originalText},
        {QStringLiteral("resultText"), resultText},
        {QStringLiteral("outcome"), rawValue(outcome)},
        {QStringLiteral("pinned"), pinned},
    };
    if (formatEmoji)
        object.insert(QStringLiteral("formatEmoji"), *formatEmoji);
    if (slot)
        object.insert(QStringLiteral("slot"), *slot);
    if (destination)
        object.insert(QStringLiteral("destination"), destination->toJson());
    if (wasRegenerated)
        object.insert(QStringLiteral("wasRegenerated"), *wasRegenerated);
    return object;
}

std::optional<FormatHistoryEntry> FormatHistoryEntry::fromJson(const QJsonObject& object,
                                                               QString* problem) {
    JsonFields fields(object);
    FormatHistoryEntry entry;
    entry.id = fields.requiredUuid(QLatin1String("id"));
    entry.createdAt = fields.requiredDate(QLatin1String("createdAt"));
    entry.promptId = fields.requiredString(QLatin1String("promptId"));
    entry.formatTitle = fields.requiredString(QLatin1String("formatTitle"));
    entry.originalText = fields.requiredString(QLatin1String("originalText"));
    entry.resultText = fields.requiredString(QLatin1String("resultText"));
    const QString outcomeText = fields.requiredString(QLatin1String("outcome"));
    entry.pinned = fields.requiredBool(QLatin1String("pinned"));
    entry.formatEmoji = fields.optionalString(QLatin1String("formatEmoji"));
    const auto slot = fields.optionalInteger(QLatin1String("slot"));
    entry.destination = fields.optionalDestination(QLatin1String("destination"));
    entry.wasRegenerated = fields.optionalBool(QLatin1String("wasRegenerated"));
    if (fields.ok()) {
        if (const auto outcome = formatOutcomeFromRawValue(outcomeText))
            entry.outcome = *outcome;
        else
            fields.fail(QStringLiteral("unknown outcome \"%1\"").arg(outcomeText));
    }
    if (!fields.ok()) {
        *problem = fields.problem();
        return std::nullopt;
    }
    if (slot && *slot >= 1 && *slot <= 9)
        entry.slot = static_cast<int>(*slot);
    return entry;
}

size_t qHash(const FormatHistoryEntry& entry, size_t seed) {
    return qHashMulti(seed, entry.id, entry.createdAt, entry.promptId, entry.resultText,
                      entry.pinned);
}

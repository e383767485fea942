/*
 * Writes a format run as a JSON object and reads it back. Reading takes all members through one
 * JsonFields, which gathers failures, so the result is tested after the reads and not after each
 * one. The caller gets a whole entry or none with a reason.
 */
#include "stores/FormatHistoryEntry.h"

#include "stores/IsoDate.h"
#include "stores/JsonFields.h"

// The sorted order is kept by hand here, so a new key belongs at its alphabetical place, not at
// the end.
void FormatHistoryEntry::writeJson(JsonWriter& writer) const {
    writer.beginObject();
    writer.key("createdAt");
    writer.value(IsoDate::format(createdAt));
    if (destination) {
        writer.key("destination");
        JsonFields::writeDestination(writer, *destination);
    }
    if (formatEmoji) {
        writer.key("formatEmoji");
        writer.value(*formatEmoji);
    }
    writer.key("formatTitle");
    writer.value(formatTitle);
    writer.key("id");
    writer.value(JsonFields::uuidText(id));
    writer.key("originalText");
    writer.value(originalText);
    writer.key("outcome");
    writer.value(rawValue(outcome));
    writer.key("pinned");
    writer.value(pinned);
    writer.key("promptId");
    writer.value(promptId);
    writer.key("resultText");
    writer.value(resultText);
    if (slot) {
        writer.key("slot");
        writer.value(qint64(*slot));
    }
    if (wasRegenerated) {
        writer.key("wasRegenerated");
        writer.value(*wasRegenerated);
    }
    writer.endObject();
}

std::optional<FormatHistoryEntry> FormatHistoryEntry::fromJson(const JsonValue& object,
                                                               QString* problem) {
    JsonFields fields(object);
    FormatHistoryEntry entry;
    entry.id = fields.requiredUuid("id");
    entry.createdAt = fields.requiredDate("createdAt");
    entry.promptId = fields.requiredString("promptId");
    entry.formatTitle = fields.requiredString("formatTitle");
    entry.originalText = fields.requiredString("originalText");
    entry.resultText = fields.requiredString("resultText");
    const QString outcomeText = fields.requiredString("outcome");
    entry.pinned = fields.requiredBool("pinned");
    entry.formatEmoji = fields.optionalString("formatEmoji");
    const auto slot = fields.optionalInteger("slot");
    entry.destination = fields.optionalDestination("destination");
    entry.wasRegenerated = fields.optionalBool("wasRegenerated");
    // The outcome is interpreted only once all reads have succeeded; otherwise a missing outcome
    // would also be looked up as an unknown one.
    if (fields.ok()) {
        if (const auto outcome = formatOutcomeFromRawValue(outcomeText))
            entry.outcome = *outcome;
        else
            fields.fail(QStringLiteral("unknown outcome \"%1\"").arg(outcomeText));
    }
    // Tested again because an unknown outcome is reported through the same fields. `problem` is
    // written without a null check, so callers must pass a valid pointer.
    if (!fields.ok()) {
        *problem = fields.problem();
        return std::nullopt;
    }
    // The range is tested on the wide integer before narrowing to int. A slot of 0 or 12 is
    // dropped and the rest of the entry kept.
    if (slot && *slot >= 1 && *slot <= 9)
        entry.slot = static_cast<int>(*slot);
    return entry;
}

// Uses only some of the members. Equal entries still hash alike, and entries that differ only in,
// say, the title or outcome share a hash and are told apart by operator==.
size_t qHash(const FormatHistoryEntry& entry, size_t seed) {
    return qHashMulti(seed, entry.id, entry.createdAt, entry.promptId, entry.resultText,
                      entry.pinned);
}

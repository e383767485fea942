#pragma once

#include "core/DeliveryDestination.h"
#include "stores/FormatOutcome.h"
#include "stores/JsonValue.h"

#include <QDateTime>
#include <QString>
#include <QTypeInfo>
#include <QUuid>

#include <optional>

// One completed format run. Entries reach the store complete; the store changes only the
// result (a re-run) and the pin.
struct FormatHistoryEntry {
    QUuid id;
    QDateTime createdAt;
    QString promptId;
    QString formatTitle;
    std::optional<QString> formatEmoji;
    std::optional<int> slot; // 1 to 9
    std::optional<DeliveryDestination> destination;
    QString originalText;
    QString resultText;
    FormatOutcome outcome = FormatOutcome::pastedInPlace;
    bool pinned = false;
    std::optional<bool> wasRegenerated;

    friend bool operator==(const FormatHistoryEntry&, const FormatHistoryEntry&) = default;

    // Absent optional fields are left out; members are written sorted by name.
    void writeJson(JsonWriter& writer) const;
    // Reads one entry; on failure `problem` says why. A slot outside 1 to 9 reads as absent.
    static std::optional<FormatHistoryEntry> fromJson(const JsonValue& object, QString* problem);
};

// Every member moves bitwise, so lists of tens of thousands grow by reallocation.
Q_DECLARE_TYPEINFO(FormatHistoryEntry, Q_RELOCATABLE_TYPE);

size_t qHash(const FormatHistoryEntry& entry, size_t seed = 0);

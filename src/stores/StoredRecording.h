#pragma once

#include "core/DeliveryDestination.h"
#include "stores/ChunkedList.h"
#include "stores/JsonValue.h"
#include "stores/RecordingSource.h"
#include "stores/RecordingStatus.h"

#include <QDateTime>
#include <QString>
#include <QTypeInfo>
#include <QUuid>

#include <optional>

// One recording of the store: its audio file in the user's recordings folder and what is
// known about it. `id`, `createdAt`, `duration` and `source` never change once made.
struct StoredRecording {
    QUuid id;
    QDateTime createdAt;
    std::optional<double> duration; // seconds
    QString fileName;               // "<ID>.<ext>"; empty once the audio file is gone
    RecordingSource source = RecordingSource::recorded;
    RecordingStatus status;
    qint64 fileSize = 0; // bytes; 0 once the audio file is gone
    std::optional<DeliveryDestination> deliveredTo;
    std::optional<QString> language; // "en", "hi", ...
    std::optional<bool> wasOnline;   // true: the cloud service, false: on this computer

    friend bool operator==(const StoredRecording&, const StoredRecording&) = default;

    // The duration when it is a usable number of seconds (finite, 0 to 2^31): what rows,
    // filters and sums count. An index written elsewhere may hold any number.
    std::optional<double> usableDuration() const;

    // Absent optional fields are left out; members are written sorted by name.
    void writeJson(JsonWriter& writer) const;
    // Reads one record; on failure `problem` says why. A negative duration or file size is
    // read as absent and 0.
    static std::optional<StoredRecording> fromJson(const JsonValue& object, QString* problem);
};

// Every member moves bitwise, so lists of tens of thousands grow by reallocation.
Q_DECLARE_TYPEINFO(StoredRecording, Q_RELOCATABLE_TYPE);

size_t qHash(const StoredRecording& recording, size_t seed = 0);

// The store's list of recordings: its copies share their chunks.
using RecordingList = ChunkedList<StoredRecording>;

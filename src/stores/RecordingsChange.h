#pragma once

#include "stores/StoredRecording.h"

#include <QList>

// What one change did to the recordings list, for those that keep something made from the list
// and would rather follow it change by change than read all of it again.
struct RecordingsChange {
    enum class Kind {
        // A new record went first in the list.
        inserted,
        // One field of the record at `position` changed; `before` is the record as it was.
        edited,
        // The records in `removed` left the list.
        removed,
        // Anything else (a load, another user, many records at once): read the list again.
        reset,
    };
    Kind kind = Kind::reset;
    qsizetype position = -1;
    StoredRecording before;
    QList<StoredRecording> removed;

    static RecordingsChange inserted() { return {Kind::inserted, 0, {}, {}}; }
    static RecordingsChange edited(qsizetype position, StoredRecording before) {
        return {Kind::edited, position, std::move(before), {}};
    }
    static RecordingsChange removedRecords(QList<StoredRecording> removed) {
        return {Kind::removed, -1, {}, std::move(removed)};
    }
    static RecordingsChange reset() { return {}; }
};

#pragma once

#include "core/JsonFile.h"
#include "stores/ChunkedIndexEncoder.h"
#include "stores/ChunkedList.h"
#include "stores/JsonValue.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The JSON array file of a per-user store: one object per record, in list order, written
// atomically. A file that cannot be used is moved aside (core/JsonFile's quarantine), never
// deleted.
namespace IndexFile {

// The bytes of a file. A large file is mapped, its pages filled in at once, rather than copied
// into freshly allocated memory, which costs a page fault for every page. The index is only
// ever replaced whole (written aside and renamed), so the mapped file does not change while it
// is read.
class Text {
public:
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text();

    QByteArrayView view() const { return m_mapped ? QByteArrayView(m_mapped, m_size) : m_bytes; }
    // Takes in the whole open file; false when it cannot be read.
    bool readFrom(QFile& file);

private:
    const char* m_mapped = nullptr;
    qsizetype m_size = 0;
    QByteArray m_bytes;
};

// The bytes of the file. False when there is none (nothing else set) or when it cannot be read
// (then `problem` says why and the file is moved aside to `movedTo`).
bool read(const QString& path, Text* text, QString* problem, QString* movedTo);

// Reads the text in runs of whole elements (JsonValue::cutArray), a large text on several
// threads at once: `readRun(index, run, first, last)` reads one, the first on the calling
// thread, and returns false when the run is not made of whole elements. The number of runs, or
// 0 when one of them failed.
qsizetype readRuns(QByteArrayView text,
                   const std::function<bool(qsizetype, QByteArrayView, bool, bool)>& readRun);
// The most runs readRuns() cuts a text into.
inline constexpr qsizetype kMaxRuns = 4;

// Writes the text, given in pieces written one after another, atomically; false (previous file
// intact) when it cannot be written, with the system's reason ("No space left on device") in
// `why` when given.
bool writeText(const QString& path, const QList<QByteArray>& pieces, QString* why = nullptr);

// Logs "Index load failed, resetting: <problem>" and where the file went.
void logLoadFailure(const QLoggingCategory& category, const QString& problem,
                    const QString& movedTo);
// Logs "Index persist failed: <why>".
void logPersistFailure(const QLoggingCategory& category, const QString& path,
                       const QString& why = {});

// The file's bytes for the records (each one's `writeJson()`), a QList or a ChunkedList.
template <typename List> QByteArray encode(const List& records) {
    JsonWriter writer;
    writer.reserve(records.size() * 640);
    writer.beginArray();
    for (const auto& record : records)
        record.writeJson(writer);
    writer.endArray();
    return writer.text();
}

// Writes every record atomically; false when the file cannot be written.
template <typename List> bool write(const QString& path, const List& records) {
    return writeText(path, {encode(records)});
}

// The maker of the file's bytes for a snapshot of a store's list, to run on another thread. The
// snapshot is a list of its own (the records are copied, their texts stay shared): the store then
// changes its list in place, never copying it whole while the thread reads it.
template <typename Record>
std::function<QList<QByteArray>()> snapshotEncoder(const QList<Record>& list) {
    return [own = QList<Record>(list.cbegin(), list.cend())] {
        return QList<QByteArray>{encode(own)};
    };
}
// The same for a chunked list, whose copy shares its chunks: the store's next change to a chunk
// copies that chunk alone, so the snapshot costs one reference per chunk. The encoder, kept from
// one write to the next, encodes only the chunks changed since the last one.
template <typename Record>
std::function<QList<QByteArray>()>
snapshotEncoder(const ChunkedList<Record>& list,
                const std::shared_ptr<ChunkedIndexEncoder<Record>>& encoder) {
    return [own = list, encoder] { return encoder->encode(own); };
}

// Logs "Index entry <n> dropped: <problem>".
void logDroppedEntry(const QLoggingCategory& category, qsizetype entry, const QString& problem);
// Logs where the file with dropped entries went.
void logSetAside(const QLoggingCategory& category, qsizetype dropped, const QString& movedTo);

// Reads the file; a missing file is an empty list. A file that cannot be read, does not
// parse or is not an array is moved aside whole, logged to `category`, and reads as an empty
// list. Records that do not decode are dropped, each logged: the others are kept, the original
// file is moved aside and the kept records are written in its place (when it could be moved).
// Where a file was moved aside, its new path is in `setAsideTo`. `decode` is
// `std::optional<Record>(const JsonValue&, QString*)`; `List` a QList or a ChunkedList of them.
template <typename List, typename Decode>
List load(const QLoggingCategory& category, const QString& path, Decode decode,
          QString* setAsideTo) {
    using Record = typename List::value_type;
    List records;
    Text text;
    QString problem;
    QString movedTo;
    if (!read(path, &text, &problem, &movedTo)) {
        if (!problem.isEmpty())
            logLoadFailure(category, problem, movedTo);
        *setAsideTo = movedTo;
        return records;
    }
    struct Run {
        List records;
        std::vector<std::pair<qsizetype, QString>> dropped; // entry in the run, why
        qsizetype entries = 0;
    };
    const auto reader = [&decode](Run& out) {
        return [&out, &decode](const JsonValue& element) {
            QString why;
            if (std::optional<Record> record = decode(element, &why))
                out.records.append(std::move(*record));
            else
                out.dropped.emplace_back(out.entries, why);
            ++out.entries;
            return true;
        };
    };
    std::vector<Run> runs(kMaxRuns);
    qsizetype runCount = readRuns(text.view(), [&](qsizetype index, QByteArrayView run, bool first,
                                                   bool last) {
        return JsonValue::parseArrayRun(run, first, last, reader(runs[static_cast<size_t>(index)]));
    });
    bool complete = runCount > 0;
    if (!complete) {
        // Not cut where the runs could be read apart, or not a usable array: read as one, for
        // the problem and where it lies.
        runs.assign(1, Run());
        runCount = 1;
        complete = JsonValue::parseArray(text.view(), reader(runs.front()), &problem);
    }
    qsizetype entry = 0;
    qsizetype dropped = 0;
    if (complete) {
        if constexpr (requires { records.reserve(0); }) {
            qsizetype total = 0;
            for (qsizetype i = 0; i < runCount; ++i)
                total += runs[static_cast<size_t>(i)].records.size();
            records.reserve(total);
        }
        for (qsizetype i = 0; i < runCount; ++i) {
            Run& run = runs[static_cast<size_t>(i)];
            for (const auto& [at, why] : run.dropped)
                logDroppedEntry(category, entry + at, why);
            dropped += static_cast<qsizetype>(run.dropped.size());
            entry += run.entries;
            records.append(std::move(run.records));
        }
    }
    if (!complete) {
        records.clear();
        *setAsideTo = JsonFile::quarantine(path);
        logLoadFailure(category, problem, *setAsideTo);
    } else if (dropped > 0) {
        // The kept records replace the file only once the original is safe aside.
        const QString original = JsonFile::quarantine(path);
        *setAsideTo = original;
        logSetAside(category, dropped, original);
        if (!original.isEmpty() && !records.isEmpty() && !write(path, records))
            logPersistFailure(category, path);
    }
    return records;
}

} // namespace IndexFile

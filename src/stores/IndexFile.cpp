/*
 * Gets the bytes of an index file into memory, spreads their parsing over threads, and hands
 * writes on to SaveFile. read() fills a Text from a mapping or a copied buffer, and readRuns()
 * cuts its view into runs; the runs only view those bytes, so the Text must outlive the parsing.
 * The log functions treat an empty `movedTo` as a file that could not be moved aside.
 */
#include "stores/IndexFile.h"

#include "core/SaveFile.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <sys/mman.h>
#include <thread>

namespace IndexFile {

namespace {

// Files from this size on are read into mapped memory and cut into runs for several threads.
constexpr qsizetype kLargeFile = 1 << 20;

} // namespace

Text::~Text() {
    if (m_mapped)
        ::munmap(const_cast<char*>(m_mapped), static_cast<size_t>(m_size));
}

bool Text::readFrom(QFile& file) {
    const qint64 size = file.size();
    // A file of 1048575 bytes is copied, one of 1048576 is mapped. The mapping stays valid after
    // the QFile is closed, so the Text can outlive it.
    if (size >= kLargeFile) {
        // The file's own pages, mapped and their page table entries filled in one call.
        void* memory = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ,
                              MAP_PRIVATE | MAP_POPULATE, file.handle(), 0);
        // When mapping fails, control falls through to the plain read below, so failure here only
        // costs speed.
        if (memory != MAP_FAILED) {
            m_mapped = static_cast<char*>(memory);
            m_size = static_cast<qsizetype>(size);
            return true;
        }
    }
    m_bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

bool read(const QString& path, Text* text, QString* problem, QString* movedTo) {
    QFile file(path);
    // `problem` stays empty here, which is how load() tells a missing file from an unreadable one.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly) || !text->readFrom(file)) {
        *problem = QStringLiteral("the file cannot be read: %1").arg(file.errorString());
        *movedTo = JsonFile::quarantine(path);
        return false;
    }
    return true;
}

qsizetype readRuns(QByteArrayView text,
                   const std::function<bool(qsizetype, QByteArrayView, bool, bool)>& readRun) {
    // With 8 hardware threads a large text is cut for 4 parts, with 2 for 2. The count used below
    // is that of the runs cutArray() returned, not of the parts asked for.
    const int parts =
        text.size() < kLargeFile
            ? 1
            : static_cast<int>(std::clamp<qsizetype>(QThread::idealThreadCount(), 1, kMaxRuns));
    const QList<QByteArrayView> runs = JsonValue::cutArray(text, parts);
    const qsizetype count = runs.size();
    // One char per run, not vector<bool>, whose packed bits would make the threads write to the
    // same byte.
    std::vector<char> ok(static_cast<size_t>(count), 0);
    std::vector<std::thread> helpers;
    for (qsizetype i = 1; i < count; ++i) {
        // `i` is captured by value because the loop goes on changing it; the rest may be captured
        // by reference since the helpers are joined before this function returns. `readRun` must
        // tolerate concurrent calls with different indexes.
        helpers.emplace_back(
            [&, i] { ok[static_cast<size_t>(i)] = readRun(i, runs.at(i), false, i == count - 1); });
    }
    ok[0] = readRun(0, runs.at(0), true, count == 1);
    for (std::thread& helper : helpers)
        helper.join();
    return std::all_of(ok.cbegin(), ok.cend(), [](char done) { return done != 0; }) ? count : 0;
}

bool writeText(const QString& path, const QList<QByteArray>& pieces, QString* why) {
    return SaveFile::write(path, pieces, why);
}

void logLoadFailure(const QLoggingCategory& category, const QString& problem,
                    const QString& movedTo) {
    qCWarning(category).noquote() << QStringLiteral("Index load failed, resetting: %1").arg(problem)
                                  << (movedTo.isEmpty()
                                          ? QStringLiteral("(the file could not be moved aside)")
                                          : QStringLiteral("(kept as %1)").arg(movedTo));
}

void logDroppedEntry(const QLoggingCategory& category, qsizetype entry, const QString& problem) {
    // The number goes in first: it cannot contain a place marker, whereas `problem` might.
    qCWarning(category).noquote()
        << QStringLiteral("Index entry %1 dropped: %2").arg(entry).arg(problem);
}

void logSetAside(const QLoggingCategory& category, qsizetype dropped, const QString& movedTo) {
    qCWarning(category).noquote()
        << QStringLiteral("Index kept without %1 undecodable entries").arg(dropped)
        << (movedTo.isEmpty() ? QStringLiteral("(the file could not be moved aside)")
                              : QStringLiteral("(the original kept as %1)").arg(movedTo));
}

void logPersistFailure(const QLoggingCategory& category, const QString& path, const QString& why) {
    QString what = QStringLiteral("cannot write ") + path;
    if (!why.isEmpty())
        what += QStringLiteral(" (") + why + QLatin1Char(')');
    qCWarning(category).noquote() << QStringLiteral("Index persist failed: %1").arg(what);
}

} // namespace IndexFile

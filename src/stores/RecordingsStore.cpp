/*
 * Keeps one user's recordings as a list in memory, with audio files and an index on disk.
 * switchUser() flushes pending writes, settles the folder and the user, then loads the index and
 * reconciles it with the files found. Changes to the list follow one order: edit m_recordings,
 * call tell() so that totals and observers catch up, then persist() to ask the writer for a new
 * index. The writer gets its work from the function given to it in the constructor, which reads
 * the shared list, user, index path and removals when called.
 */
#include "stores/RecordingsStore.h"

#include "audio/AudioFileInfo.h"
#include "core/AppPaths.h"
#include "core/OffThread.h"
#include "core/SafePath.h"
#include "stores/IndexFile.h"
#include "stores/JsonFields.h"
#include "stores/StoreFolders.h"
#include "stores/TextAnalysis.h"
#include "stores/TranscriptStatistics.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <algorithm>
#include <dirent.h>
#include <future>
#include <iterator>
#include <string_view>

Q_LOGGING_CATEGORY(lcRecordingsStore, "com.murvane.mac.RecordingsStore")

namespace {

const QString kIndexName = QStringLiteral("index.json");
// Also the name of the recordings folder inside each user's folder, so old and new layouts differ
// only in what lies above it.
const QString kLegacyFolderName = QStringLiteral("recordings");
const QString kLegacyMarkerName = QStringLiteral(".legacy-store-migrated");

// Names of everything in a folder, hidden items included, in directory order. Read with
// readdir directly: a recordings folder holds thousands of files, and this is much cheaper than
// QDir, which builds file information for every entry.
QStringList entriesOf(const QString& folder) {
    QStringList names;
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened reads as an empty one.
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string_view name(entry->d_name);
        // The name is decoded into a string of its own here, because the next readdir() may
        // overwrite the entry.
        if (name != "." && name != "..")
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(directory);
    return names;
}

// The identifier a file name of the store's own form ("<ID>.<ext>", upper-case ID, an importable
// extension) carries; nothing for any other name.
std::optional<QUuid> storedAudioID(const QString& name) {
    // The last dot counts: "A.B.mp3" has the stem "A.B", which is no identifier. The extension is
    // looked up as it stands, so "<ID>.MP3" is not the store's form.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || !RecordingsStore::supportedExtensions().contains(name.mid(dot + 1)))
        return std::nullopt;
    const QString stem = name.left(dot);
    const QUuid id = QUuid::fromString(stem);
    // QUuid also parses lower-case text and text in braces. Writing the identifier out again and
    // comparing lets only the exact form through that ingest() gives its files.
    if (id.isNull() || JsonFields::uuidText(id) != stem)
        return std::nullopt;
    return id;
}

// Audio the index does not list (a write that failed, a crash before the write, a dictation
// stored while nobody was signed in, a leftover moved in) is taken back as an awaiting
// recording: recorded when it is ".m4a" (what dictations are), imported otherwise. Its time is the
// file's; its length is read for the newest few only, so that taking back a whole folder stays
// quick. The list stays newest first. Returns how many.
qsizetype takeBackUnlisted(RecordingList& list, const QString& folder, const QSet<QString>& files) {
    constexpr qsizetype kMeasured = 32;
    QSet<QString> listedNames;
    listedNames.reserve(list.size());
    for (const StoredRecording& recording : list)
        listedNames.insert(recording.fileName);
    QList<std::pair<QString, QUuid>> candidates;
    for (const QString& name : files) {
        if (listedNames.contains(name))
            continue;
        if (const std::optional<QUuid> id = storedAudioID(name))
            candidates.append({name, *id});
    }
    // When each file is listed or has a foreign name, the work ends here, before a file is
    // examined on disk.
    if (candidates.isEmpty())
        return 0;
    QSet<QUuid> listedIDs;
    for (const StoredRecording& recording : list)
        listedIDs.insert(recording.id);
    QList<StoredRecording> unlisted;
    for (const auto& [name, id] : std::as_const(candidates)) {
        // The record with this identifier may name another file, or none because load() has just
        // cleared a missing one. Adding the file as well would put a second record under the
        // identifier, and find() reaches only the first.
        if (listedIDs.contains(id))
            continue;
        const QFileInfo file(folder + QLatin1Char('/') + name);
        // isFile() follows links, so a link to a regular file needs the second test to be left
        // out.
        if (!file.isFile() || file.isSymLink())
            continue;
        StoredRecording recording;
        recording.id = id;
        // In whole seconds, as the index keeps times.
        recording.createdAt =
            QDateTime::fromSecsSinceEpoch(file.lastModified().toSecsSinceEpoch(), Qt::UTC);
        recording.fileName = name;
        recording.source = file.suffix() == QStringLiteral("m4a") ? RecordingSource::recorded
                                                                  : RecordingSource::imported;
        recording.fileSize = std::max<qint64>(0, file.size());
        unlisted.append(recording);
    }
    if (unlisted.isEmpty())
        return 0;
    // Strictly newer: two equal times order neither way, as std::sort and std::merge require of a
    // comparison.
    const auto newerFirst = [](const StoredRecording& a, const StoredRecording& b) {
        return a.createdAt > b.createdAt;
    };
    std::sort(unlisted.begin(), unlisted.end(), newerFirst);
    // Of 40 files taken back, the 32 newest are opened for their length and the other 8 keep no
    // duration.
    for (qsizetype i = 0; i < std::min(kMeasured, unlisted.size()); ++i) {
        StoredRecording& recording = unlisted[i];
        const auto seconds =
            AudioFileInfo::duration(folder + QLatin1Char('/') + recording.fileName);
        if (seconds && *seconds > 0.0)
            recording.duration = seconds;
    }
    qCWarning(lcRecordingsStore).noquote()
        << QStringLiteral("Took back %1 audio file(s) the index did not list").arg(unlisted.size());
    // When even the oldest file taken back is no older than the list's first record, all of them
    // belong in front. With a list starting at 10:00 and files from 12:00 and 11:00, the reverse
    // walk prepends 11:00 and then 12:00, which leaves 12:00 first.
    if (list.size() == 0 || !newerFirst(list.at(0), unlisted.constLast())) {
        for (auto it = unlisted.crbegin(); it != unlisted.crend(); ++it)
            list.prepend(*it);
        return unlisted.size();
    }
    QList<StoredRecording> merged;
    merged.reserve(list.size() + unlisted.size());
    const QList<StoredRecording> listed = list.toList();
    // The times interleave, so both sequences are merged, and both must already be newest first.
    // Files from 12:00 and 09:00 with records from 10:00 and 08:00 give 12:00, 10:00, 09:00,
    // 08:00. At equal times the file taken back comes first.
    std::merge(unlisted.cbegin(), unlisted.cend(), listed.cbegin(), listed.cend(),
               std::back_inserter(merged), newerFirst);
    list = RecordingList(merged);
    return unlisted.size();
}

} // namespace

// The function handed to the writer reads members through `this`. m_writer is declared last in the
// class, so it is built after those members and destroyed before them. Taking m_removals by
// exchange puts each path into one job only.
RecordingsStore::RecordingsStore(const std::optional<QString>& appSupportRoot, QObject* parent)
    : QObject(parent)
    , m_appSupportRoot(appSupportRoot)
    , m_writer(lcRecordingsStore(), [this] {
        // Without a user nothing is written, but deleted recordings' files still go.
        return IndexWriter::Job{m_currentUserID ? m_indexURL : QString(),
                                IndexFile::snapshotEncoder(m_recordings, m_indexEncoder),
                                std::exchange(m_removals, {})};
    }) {
    // The shared store is never deleted, so at quit it is this connection, not a destructor, that
    // brings waiting changes to disk. Without an application object the owner has to call flush()
    // itself.
    if (const QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &RecordingsStore::flush);
    connect(&m_writer, &IndexWriter::writeFailed, this, &RecordingsStore::indexWriteFailed);
    if (!m_appSupportRoot) {
        qCCritical(lcRecordingsStore) << "The data folder cannot be created; recordings are kept"
                                         " in memory only";
        // m_rootURL stays empty from here on, which is what ingest() and audioFilePath() test
        // before they touch a file.
        return;
    }
    // The folder in use until a user is set. No index is written to it, since the writer's job
    // carries no index path without a user.
    m_rootURL = *m_appSupportRoot + QLatin1Char('/') + kLegacyFolderName;
    m_indexURL = m_rootURL + QLatin1Char('/') + kIndexName;
}

RecordingsStore& RecordingsStore::shared() {
    // Made at the first call and left allocated until the process ends, so it cannot be destroyed
    // while other static objects still use it.
    static RecordingsStore* store = new RecordingsStore(AppPaths::dataRoot());
    return *store;
}

const QSet<QString>& RecordingsStore::supportedExtensions() {
    static const QSet<QString> extensions{
        QStringLiteral("m4a"),  QStringLiteral("mp3"),  QStringLiteral("mp4"),
        QStringLiteral("mpeg"), QStringLiteral("mpga"), QStringLiteral("wav"),
        QStringLiteral("webm"), QStringLiteral("ogg"),  QStringLiteral("flac")};
    return extensions;
}

std::optional<QString> RecordingsStore::audioFilePath(const StoredRecording& recording) const {
    // An empty name joined to the folder would mean the folder itself, and deleteRecordings()
    // passes these paths on for removal. Records whose audio was missing at load have such a name.
    if (m_rootURL.isEmpty() || recording.fileName.isEmpty())
        return std::nullopt;
    return SafePath::resolveUnder(m_rootURL, recording.fileName);
}

void RecordingsStore::switchUser(const std::optional<QString>& id) {
    if (id == m_currentUserID)
        return;
    // The folders may move and the index is read again: every change made so far is on disk.
    // The writer is idle now; the last user's bytes are let go.
    flush();
    m_indexEncoder = std::make_shared<ChunkedIndexEncoder<StoredRecording>>();
    if (!StoreFolders::isUsableUserID(id) || !m_appSupportRoot) {
        // The user goes before the list is emptied. With no user current, persist() does nothing
        // and a job has no index path, so an observer reacting to the empty list cannot cause it
        // to be written over the last user's index.
        setCurrentUserID(std::nullopt);
        setRecordings({});
        setSetAsideFile(std::nullopt);
        qCInfo(lcRecordingsStore) << "Cleared recordings store (no user)";
        return;
    }
    const QString folder =
        StoreFolders::userFolder(*m_appSupportRoot, *id) + QLatin1Char('/') + kLegacyFolderName;
    // The folder has to exist before files are moved into it, and both moves have to be over
    // before load() lists it, or the moved audio would go unnoticed until a later load.
    AppPaths::ensurePrivateFolder(folder);
    migrateLegacyFlatStoreIfNeeded(folder, *id);
    moveLeftoversInto(folder);
    setFolder(folder);
    // Set before load(), whose persist() would otherwise return without asking for a write.
    setCurrentUserID(id);
    qCInfo(lcRecordingsStore).noquote()
        << QStringLiteral("Switched recordings store to userID=%1 dir=%2").arg(*id, folder);
    load();
}

void RecordingsStore::migrateLegacyFlatStoreIfNeeded(const QString& destination,
                                                     const QString& userID) {
    const QString root = *m_appSupportRoot;
    const QString marker = root + QLatin1Char('/') + kLegacyMarkerName;
    if (QFileInfo::exists(marker))
        return;
    const QString legacy = root + QLatin1Char('/') + kLegacyFolderName;
    // The names include the old "index.json", which moves along with the audio and is then loaded
    // as the user's own. If the user already has an index, the old one stays behind, and moved
    // audio of the store's own form is taken back as unlisted.
    const QStringList names = QFileInfo(legacy).isDir() ? entriesOf(legacy) : QStringList();
    if (!names.isEmpty()) {
        bool everyMoved = true;
        for (const QString& name : names) {
            // The link test is separate because exists() answers false for a link whose target is
            // gone, though the name is taken.
            const QString target = destination + QLatin1Char('/') + name;
            // The user's own files are never replaced: what clashes stays in the old folder.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
                qCWarning(lcRecordingsStore).noquote()
                    << QStringLiteral("Legacy migration: kept %1, the user already has it")
                           .arg(name);
                everyMoved = false;
                continue;
            }
            if (!QDir().rename(legacy + QLatin1Char('/') + name, target)) {
                qCWarning(lcRecordingsStore).noquote()
                    << QStringLiteral("Legacy migration: move %1 failed — %2")
                           .arg(name, QStringLiteral("the item cannot be moved"));
                everyMoved = false;
            }
        }
        if (everyMoved)
            QDir().rmdir(legacy);
        qCInfo(lcRecordingsStore).noquote()
            << QStringLiteral("Migrated %1 legacy recording entries into userID=%2")
                   .arg(names.size())
                   .arg(userID);
    }
    // Only the marker's existence matters, so it stays empty. It is written even when there was
    // nothing to move or some entries stayed behind, so that a later user is not given them. If it
    // cannot be created, the next switch to a user tries the migration again.
    QFile markerFile(marker);
    if (markerFile.open(QIODevice::WriteOnly))
        markerFile.close();
}

void RecordingsStore::keepLeftovers(const QStringList& paths) {
    // The paths wait until switchUser() goes through to a usable user. Signing out leaves them
    // here, and so does naming the user already current, because that call returns early.
    m_leftovers += paths;
}

void RecordingsStore::moveLeftoversInto(const QString& folder) {
    // The list is emptied as the loop starts, so each path is tried once; a file that cannot be
    // moved stays where it was. The new name has the form storedAudioID() accepts, and ".m4a"
    // makes load() treat it as a recorded dictation.
    for (const QString& path : std::exchange(m_leftovers, {})) {
        const QString target = folder + QLatin1Char('/') +
                               JsonFields::uuidText(QUuid::createUuid()) + QStringLiteral(".m4a");
        if (!QDir().rename(path, target))
            qCWarning(lcRecordingsStore).noquote()
                << QStringLiteral("Leftover recording %1 could not be moved in")
                       .arg(QFileInfo(path).fileName());
    }
}

void RecordingsStore::load() {
    // One listing of the folder, made while the index is read, answers whether each audio file
    // is still there. A name that is not a plain file name in this folder never names an audio
    // file.
    std::future<QSet<QString>> listing = std::async(std::launch::async, [folder = m_rootURL] {
        const QStringList present = entriesOf(folder);
        return QSet<QString>(present.cbegin(), present.cend());
    });
    QString setAsideTo;
    RecordingList loaded = IndexFile::load<RecordingList>(lcRecordingsStore(), m_indexURL,
                                                          &StoredRecording::fromJson, &setAsideTo);
    const QSet<QString> files = listing.get();
    const auto audioMissing = [&files](const StoredRecording& recording) {
        // A record already without audio has nothing to clear, so it is not edited.
        if (recording.fileName.isEmpty())
            return false;
        const bool plain = SafePath::isPlainSegment(recording.fileName);
        if (!plain) {
            qCWarning(lcRecordingsStore)
                << "Index names an audio file outside the recordings folder; ignored";
        }
        return !plain || !files.contains(recording.fileName);
    };
    // Only the link to the audio goes; the record and its transcript stay. Clearing alone asks for
    // no write, so it reaches the index with the next one.
    loaded.editWhere(audioMissing, [](StoredRecording& recording) {
        recording.fileName.clear();
        recording.fileSize = 0;
    });
    const qsizetype takenBack = takeBackUnlisted(loaded, m_rootURL, files);
    qCInfo(lcRecordingsStore).noquote()
        << QStringLiteral("Loaded %1 recordings").arg(loaded.size());
    setRecordings(std::move(loaded));
    setSetAsideFile(setAsideTo.isEmpty() ? std::nullopt : std::optional(setAsideTo));
    // Works on m_recordings, so it has to follow setRecordings().
    backfillLanguagesIfNeeded();
    // Puts the records taken back into the index; otherwise the next load would have to find and
    // examine the same files again.
    if (takenBack > 0)
        persist();
}

void RecordingsStore::acknowledgeSetAside() {
    setSetAsideFile(std::nullopt);
}

void RecordingsStore::setSetAsideFile(const std::optional<QString>& path) {
    if (m_setAsideFile == path)
        return;
    m_setAsideFile = path;
    emit setAsideFileChanged();
}

void RecordingsStore::persist() {
    if (!m_currentUserID)
        return;
    // Writes nothing itself. The list goes to disk as it stands when the writer asks for its job,
    // not as it was at this call.
    m_writer.changed();
}

void RecordingsStore::flush() {
    m_writer.flush();
}

void RecordingsStore::backfillLanguagesIfNeeded() {
    qint64 changed = 0;
    std::optional<QString> detected;
    // The test leaves its result in `detected` and the edit below moves it into the record, which
    // saves detecting twice. This relies on editWhere() editing a record right after accepting it,
    // before it tests the next. A transcript with no detectable language stays without one and is
    // tried again at each load.
    const auto detectable = [&detected](const StoredRecording& recording) {
        if (recording.language || !recording.status.isSucceeded())
            return false;
        detected = TextAnalysis::detectLanguage(recording.status.payload());
        return detected.has_value();
    };
    m_recordings.editWhere(detectable, [&](StoredRecording& recording) {
        recording.language = std::move(detected);
        ++changed;
    });
    if (changed == 0)
        return;
    qCInfo(lcRecordingsStore).noquote()
        << QStringLiteral("Backfilled language for %1 recording(s)").arg(changed);
    // The records were edited in place without a word to anyone, so one reset stands for all of
    // them.
    tell(RecordingsChange::reset());
    persist();
}

std::optional<StoredRecording> RecordingsStore::ingest(const QString& sourceURL,
                                                       RecordingSource source,
                                                       std::optional<double> duration, bool move) {
    if (m_rootURL.isEmpty()) {
        qCWarning(lcRecordingsStore) << "Ingest failed: there is no recordings folder";
        return std::nullopt;
    }
    const QUuid id = QUuid::createUuid();
    // Lower case matters later: storedAudioID() would not recognise "<ID>.MP3" if the index lost
    // the record.
    QString extension = QFileInfo(sourceURL).suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("m4a");
    const QString fileName = JsonFields::uuidText(id) + QLatin1Char('.') + extension;
    const QString destination = m_rootURL + QLatin1Char('/') + fileName;
    // Neither QFile::rename nor QFile::copy replaces an existing file.
    if (QFileInfo::exists(destination))
        QFile::remove(destination);

    QFile file(sourceURL);
    if (!(move ? m_fileMover(file, destination) : file.copy(destination))) {
        qCWarning(lcRecordingsStore).noquote()
            << QStringLiteral("Ingest failed: %1").arg(file.errorString());
        // Only a failed move gets a second try, as a copy, and the source file then stays where it
        // was. A failed copy ends here, before any record is made.
        if (!move || !QFile::copy(sourceURL, destination))
            return std::nullopt;
    }

    StoredRecording recording;
    recording.id = id;
    recording.createdAt = QDateTime::currentDateTimeUtc();
    recording.fileName = fileName;
    recording.source = source;
    recording.fileSize = std::max<qint64>(0, QFileInfo(destination).size());
    if (!duration) {
        // The length the file states, when it is audio of some length.
        const auto measured = AudioFileInfo::duration(destination);
        if (measured && *measured > 0.0)
            duration = measured;
    }
    recording.duration = duration;
    // The audio is in place before its record exists, so if the index is never written, load() can
    // still take back a file with a supported extension. The record goes to position 0, which is
    // the position inserted() reports.
    m_recordings.prepend(recording);
    tell(RecordingsChange::inserted());
    persist();
    qCInfo(lcRecordingsStore).noquote()
        << QStringLiteral("Ingested recording id=%1 size=%2 source=%3")
               .arg(JsonFields::uuidText(id))
               .arg(recording.fileSize)
               .arg(rawValue(source));
    return recording;
}

qsizetype RecordingsStore::find(const QUuid& id) const {
    return m_recordings.indexWhere([&id](const StoredRecording& r) { return r.id == id; });
}

template <typename Value>
void RecordingsStore::change(const QUuid& id, Value StoredRecording::*field, const Value& value,
                             Write write) {
    const qsizetype position = find(id);
    // The record may have been deleted since the caller took its identifier; nothing is told or
    // written then.
    if (position < 0)
        return;
    const bool differs = !(m_recordings.at(position).*field == value);
    // Setting the same language twice stops here the second time. Setting the same status twice
    // goes on to persist(), but skips tell() because nothing differs.
    if (!differs && write == Write::whenChanged)
        return;
    if (differs) {
        // Copied before the edit overwrites the field, because observers are given the record as
        // it was.
        StoredRecording before = m_recordings.at(position);
        m_recordings.edit(position).*field = value;
        tell(RecordingsChange::edited(position, std::move(before)));
    }
    persist();
}

void RecordingsStore::update(const QUuid& id, const RecordingStatus& status) {
    change(id, &StoredRecording::status, status, Write::always);
}

void RecordingsStore::setLanguage(const QUuid& id, const std::optional<QString>& language) {
    change(id, &StoredRecording::language, language, Write::whenChanged);
}

void RecordingsStore::setOnline(const QUuid& id, std::optional<bool> wasOnline) {
    change(id, &StoredRecording::wasOnline, wasOnline, Write::whenChanged);
}

void RecordingsStore::setDeliveredTo(const QUuid& id,
                                     const std::optional<DeliveryDestination>& destination) {
    change(id, &StoredRecording::deliveredTo, destination, Write::always);
}

void RecordingsStore::deleteRecording(const StoredRecording& recording) {
    deleteRecordings({recording});
}

void RecordingsStore::deleteRecordings(const QList<StoredRecording>& recordings) {
    QSet<QUuid> ids;
    QStringList files;
    for (const StoredRecording& recording : recordings) {
        if (const auto path = audioFilePath(recording))
            files.append(*path);
        ids.insert(recording.id);
    }
    // Removed on the index writer's thread, before the index without these records is written:
    // deleting every recording of a long history removes thousands of files, which takes
    // seconds. A load (which takes back audio files the index does not list) and the end of the
    // store wait for the writer first, so no deleted recording comes back.
    if (!files.isEmpty()) {
        m_removals.append(files);
        // Called directly because persist() returns at once without a user, while the files still
        // have to go.
        m_writer.changed();
    }
    // Collected from the list itself, not from the argument, which may hold outdated copies,
    // repeats or records no longer listed. This has to come before removeIf() drops them.
    QList<StoredRecording> removed;
    for (const StoredRecording& r : m_recordings)
        if (ids.contains(r.id))
            removed.append(r);
    m_recordings.removeIf([&ids](const StoredRecording& r) { return ids.contains(r.id); });
    // Many at once: those following the list read it again rather than take each away.
    constexpr qsizetype kFollowedRemovals = 256;
    // 256 removed records are still passed on to followers; 257 become a reset, which also starts
    // a new count of the totals.
    if (removed.size() > kFollowedRemovals)
        tell(RecordingsChange::reset());
    else if (!removed.isEmpty())
        tell(RecordingsChange::removedRecords(std::move(removed)));
    persist();
}

qint64 RecordingsStore::wordCount(const QString& text) {
    return TextAnalysis::wordCount(text);
}

std::optional<QString> RecordingsStore::detectLanguage(const QString& text) {
    return TextAnalysis::detectLanguage(text);
}

qint64 RecordingsStore::transcriptWords(const StoredRecording& recording) const {
    return m_wordCounts.words(recording);
}

TranscriptStatistics::WordCounter RecordingsStore::wordCounter() const {
    // Holds `this` and uses the store's own cache of counts, so it is for the GUI thread and must
    // not outlive the store. Work on another thread takes detachedWordCounter().
    return [this](const StoredRecording& recording) { return transcriptWords(recording); };
}

TranscriptStatistics::WordCounter RecordingsStore::detachedWordCounter() const {
    return m_wordCounts.detached();
}

TranscriptStats RecordingsStore::stats() const {
    return m_totals.stats(m_recordings, wordCounter());
}

QList<AppUsage> RecordingsStore::lifetimeTopApps(int limit) const {
    return m_totals.topApps(limit, m_recordings, wordCounter());
}

// Call this after m_recordings has changed, since the totals are brought up to date against the
// list as it now stands. They come before the signals so that an observer calling stats() gets
// figures that include the change.
void RecordingsStore::tell(const RecordingsChange& change) {
    m_totals.apply(change, m_recordings, wordCounter());
    if (change.kind == RecordingsChange::Kind::reset)
        countTotalsInBackground();
    emit recordingsEdited(change);
    emit recordingsChanged();
}

void RecordingsStore::countTotalsInBackground() {
    // The worker gets its own copy of the list and a detached counter, so edits made meanwhile do
    // not reach it. The ticket comes back with the result, so take() can tell which start it
    // belongs to when another reset has begun a newer count.
    const quint64 ticket = m_totals.beginCount();
    OffThread::whenDone(OffThread::runOnPool([list = m_recordings, words = detachedWordCounter()] {
                            return TranscriptTotals::countAll(list, words);
                        }),
                        this, [this, ticket](TranscriptTotals::Counted counted) {
                            m_totals.take(ticket, std::move(counted), wordCounter());
                        });
}

StatsPageData RecordingsStore::statsPageData(StatsRangePeriod period, const QDateTime& now,
                                             const QTimeZone& zone) const {
    // Worked out from the whole list at each call, unlike stats() and lifetimeTopApps(), which go
    // through m_totals.
    return TranscriptStatistics::statsPageData(m_recordings, period, now, zone, wordCounter());
}

void RecordingsStore::setRecordings(RecordingList recordings) {
    if (recordings == m_recordings)
        return;
    // Compared before the old list is replaced. Going from 500 records to 20 drops the word counts
    // of those no longer listed.
    const bool fewer = recordings.size() < m_recordings.size();
    m_recordings = std::move(recordings);
    if (fewer)
        m_wordCounts.keepOnly(m_recordings);
    // Done before tell(), whose background count starts from the word counts known at that moment.
    m_wordCounts.prime(m_recordings);
    tell(RecordingsChange::reset());
}

void RecordingsStore::setFolder(const QString& rootURL) {
    if (rootURL == m_rootURL)
        return;
    // Both paths are set before either signal goes out, so an observer of one never reads the
    // other from the old folder.
    m_rootURL = rootURL;
    m_indexURL = rootURL + QLatin1Char('/') + kIndexName;
    emit rootURLChanged();
    emit indexURLChanged();
}

void RecordingsStore::setCurrentUserID(const std::optional<QString>& id) {
    if (id == m_currentUserID)
        return;
    m_currentUserID = id;
    emit currentUserIDChanged();
}

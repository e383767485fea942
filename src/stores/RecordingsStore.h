#pragma once

#include "core/DeliveryDestination.h"
#include "stores/ChunkedIndexEncoder.h"
#include "stores/IndexWriter.h"
#include "stores/RecordingsChange.h"
#include "stores/StatsPageData.h"
#include "stores/StoredRecording.h"
#include "stores/TranscriptStatistics.h"
#include "stores/TranscriptStats.h"
#include "stores/TranscriptTotals.h"
#include "stores/WordCountCache.h"

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

// The recordings of the signed-in user: the list in memory, and on disk the user's recordings
// folder "<data>/users/<id>/recordings" with the audio files and "index.json". Every operation
// runs on the GUI thread, returns at once and throws nothing; failures are logged. The index is
// written behind the changes, on a thread of its own (IndexWriter), from a copy of the list that
// shares its chunks (RecordingList), so the copy costs little however many recordings there are.
// While no user is current the list changes in memory only and no index is read or written.
class RecordingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(RecordingList recordings READ recordings NOTIFY recordingsChanged)
    Q_PROPERTY(QString rootURL READ rootURL NOTIFY rootURLChanged)
    Q_PROPERTY(QString indexURL READ indexURL NOTIFY indexURLChanged)

public:
    // A store over a data folder (the application's is AppPaths::dataRoot()); without one
    // nothing is ever read or written.
    explicit RecordingsStore(const std::optional<QString>& appSupportRoot,
                             QObject* parent = nullptr);

    // The application's one store, over the application's data folder.
    static RecordingsStore& shared();

    // The extensions that may be imported, lower case.
    static const QSet<QString>& supportedExtensions();

    // The current user's recordings, newest first.
    const RecordingList& recordings() const { return m_recordings; }
    // The current recordings folder and its "index.json".
    QString rootURL() const { return m_rootURL; }
    QString indexURL() const { return m_indexURL; }
    std::optional<QString> currentUserID() const { return m_currentUserID; }
    // Where the current user's file went when the last load found it unusable and moved it
    // aside; kept until acknowledgeSetAside() (the user has been told) or another user.
    const std::optional<QString>& setAsideFile() const { return m_setAsideFile; }
    void acknowledgeSetAside();
    std::optional<QString> appSupportRoot() const { return m_appSupportRoot; }

    // The audio file of a recording in the current folder; nothing when it has none or its
    // name is not a plain file name.
    std::optional<QString> audioFilePath(const StoredRecording& recording) const;

    // Makes that user current and loads their index (moving the single-user folder of an
    // earlier layout to the first user once). Nothing, an empty or an unusable identifier:
    // no user and an empty list. The identifier already current changes nothing.
    void switchUser(const std::optional<QString>& id);

    // Moves or copies the audio into the current folder as "<ID>.<ext>" (ext lower case,
    // "m4a" without one) and puts a new awaiting record first. A failed move falls back to a
    // copy. Nothing when the file could not be placed.
    std::optional<StoredRecording> ingest(const QString& sourceURL, RecordingSource source,
                                          std::optional<double> duration, bool move);
    // How ingest moves a file to its destination: QFile::rename unless set.
    using FileMover = std::function<bool(QFile& file, const QString& destination)>;
    void setFileMover(FileMover mover) { m_fileMover = std::move(mover); }
    void update(const QUuid& id, const RecordingStatus& status);
    void setLanguage(const QUuid& id, const std::optional<QString>& language);
    void setOnline(const QUuid& id, std::optional<bool> wasOnline);
    void setDeliveredTo(const QUuid& id, const std::optional<DeliveryDestination>& destination);
    // Removes every record with the given record's identifier, and the audio file it names
    // (never the folder) on the index writer's thread, before the next index is written.
    void deleteRecording(const StoredRecording& recording);
    // deleteRecording for each record of the list, the index written once at the end.
    void deleteRecordings(const QList<StoredRecording>& recordings);
    // Blocks until the index on disk holds every change made so far. Runs when the application
    // quits.
    void flush();
    // Finished dictations an earlier run left among its temporary files (TemporaryAudio): at the
    // next switch to a user they move into that user's recordings folder, where the load takes
    // them in as awaiting recordings.
    void keepLeftovers(const QStringList& paths);

    // Statistics over the current list (succeeded recordings only). stats() and
    // lifetimeTopApps() are kept up to date change by change: reading them after a change costs
    // what the change did, not the list's length. A list read anew is counted on a worker
    // thread; read before that count came back, they count it on the spot.
    static qint64 wordCount(const QString& text);
    // The words of a recording's transcript (0 unless it succeeded), counted once per text.
    qint64 transcriptWords(const StoredRecording& recording) const;
    // transcriptWords() for another thread, over the counts known when it was made.
    TranscriptStatistics::WordCounter detachedWordCounter() const;
    static std::optional<QString> detectLanguage(const QString& text);
    TranscriptStats stats() const;
    // Applications of equal words are ranked by their newest recording.
    QList<AppUsage> lifetimeTopApps(int limit) const;
    StatsPageData statsPageData(StatsRangePeriod period, const QDateTime& now,
                                const QTimeZone& zone = QTimeZone::systemTimeZone()) const;

signals:
    // Every change of the list, told first with what it did, then without.
    void recordingsEdited(const RecordingsChange& change);
    void recordingsChanged();
    void rootURLChanged();
    void indexURLChanged();
    void currentUserIDChanged();
    void setAsideFileChanged();
    // The index could not be written (the disk is full, say), with the system's reason: the
    // changes stay in memory only. Said once until a write succeeds again. Whatever audio is in
    // the folder then is taken back at the next load.
    void indexWriteFailed(const QString& why);

private:
    void load();
    void setSetAsideFile(const std::optional<QString>& path);
    void persist();
    void migrateLegacyFlatStoreIfNeeded(const QString& destination, const QString& userID);
    void moveLeftoversInto(const QString& folder);
    void backfillLanguagesIfNeeded();
    // The position of the first record with that identifier, or -1.
    qsizetype find(const QUuid& id) const;
    enum class Write { always, whenChanged };
    // Sets one field of the first record with that identifier and writes the index: always, or
    // only when the value differs. Observers hear of real changes only.
    template <typename Value>
    void change(const QUuid& id, Value StoredRecording::*field, const Value& value, Write write);
    void setRecordings(RecordingList recordings);
    void tell(const RecordingsChange& change);
    void countTotalsInBackground();
    TranscriptStatistics::WordCounter wordCounter() const;
    void setFolder(const QString& rootURL);
    void setCurrentUserID(const std::optional<QString>& id);

    RecordingList m_recordings;
    mutable WordCountCache m_wordCounts;
    mutable TranscriptTotals m_totals;
    std::optional<QString> m_appSupportRoot;
    QString m_rootURL;
    QString m_indexURL;
    std::optional<QString> m_currentUserID;
    std::optional<QString> m_setAsideFile;
    QStringList m_leftovers;
    FileMover m_fileMover = [](QFile& file, const QString& destination) {
        return file.rename(destination);
    };
    // The index's bytes by chunk as last written, used on the writer's thread; a new one for
    // each user.
    std::shared_ptr<ChunkedIndexEncoder<StoredRecording>> m_indexEncoder =
        std::make_shared<ChunkedIndexEncoder<StoredRecording>>();
    QStringList m_removals; // audio files of deleted records, for the writer's next job
    IndexWriter m_writer;
};

/*
 * Runs a RecordingsStore against a temporary directory and checks what ends up in memory, in
 * index.json and among the audio files. A typical test seeds a user's folder, builds a store,
 * loads with switchUser, makes changes and flushes before it reads the disk, because index writes
 * can still be running when a change returns. A second store on the same root plays the part of an
 * application restart. Expected warnings are registered ahead of the call that logs them, and the
 * directory is emptied between tests so that none depends on another.
 */
#include "StoreJson.h"
#include "stores/IndexFile.h"
#include "stores/JsonFields.h"
#include "stores/RecordingsStore.h"
#include "stores/TranscriptStatistics.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace {

// The id is random, so two recordings made with the same arguments still differ, and a test that
// needs the same one again has to keep the object. Optional fields stay unset. An empty fileName
// means a recording without audio, which loads unchanged with no file on disk.
StoredRecording makeRecording(const RecordingStatus& status, const QString& fileName = {}) {
    StoredRecording recording;
    recording.id = QUuid::createUuid();
    // The time is fixed and has no milliseconds. The index holds whole seconds, so a recording
    // stamped with the current time would not compare equal after a reload.
    recording.createdAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7), Qt::UTC);
    recording.fileName = fileName;
    recording.status = status;
    return recording;
}

// Creates the parent folders first, so tests can name a path in a user's folder before any store
// exists. WriteOnly replaces earlier content, and the file is closed when the function returns, so
// a store built afterwards sees all of it.
void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that cannot be opened and an empty file give the same empty result. Tests that need to
// tell the two apart ask QFile::exists as well.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files written through QSaveFile get a new inode, so an unchanged inode means "not written".
ino_t inodeOf(const QString& path) {
    // A path that cannot be examined gives 0. A file that appears or vanishes between two calls
    // therefore counts as changed, while one that is missing both times counts as unchanged.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// A record with the required members and no optional ones, from which tests change one member at a
// time. Its file name is the upper case id plus an extension, the form in which a load recognises
// unlisted audio as the store's own.
QJsonObject validRecordJson() {
    return QJsonObject{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"},
                       {"createdAt", "2024-03-09T14:05:07Z"},
                       {"fileName", "6F9619FF-8B86-D011-B42D-00C04FC964FF.m4a"},
                       {"source", "recorded"},
                       {"status", QJsonObject{{"succeeded", QJsonObject{{"transcript", "hi"}}}}},
                       {"fileSize", 12}};
}

} // namespace

// QTest runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot with the same name without that ending runs once per row, reading its values with QFETCH.
// One object serves all the tests, so m_dir is shared between them.
class TestRecordingsStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString root() const { return m_dir.path(); }
    // This repeats the layout the store uses under its root. If the store's layout changes, the
    // seeded files land where no load looks for them, so the two must be kept in step.
    QString userFolder(const QString& id) const {
        return root() + QStringLiteral("/users/") + id + QStringLiteral("/recordings");
    }
    // Writes through IndexFile, without a store, so the seeded index has the real format but no
    // load or change has touched it yet.
    void writeIndex(const QString& id, const QList<StoredRecording>& records) {
        QDir().mkpath(userFolder(id));
        QVERIFY(IndexFile::write(userFolder(id) + "/index.json", records));
    }
    // For indexes that a StoredRecording cannot express, such as a null member, an unknown key or
    // a date with an offset.
    void writeIndexJson(const QString& id, const QJsonArray& array) {
        writeFile(userFolder(id) + "/index.json", QJsonDocument(array).toJson());
    }

private slots:
    // QTest calls this before each test and before each data row, so a row does not find the files
    // of the row before it.
    void init() {
        QDir(root()).removeRecursively();
        // Removing the tree takes the root itself away as well, and QTemporaryDir does not make it
        // again, so it is recreated under the same path.
        QDir().mkpath(root());
    }

    // The rows cover the four statuses and the optional fields both set and unset. wasOnline
    // appears unset, false and true, because false must come back as false and not as missing.
    void everyFieldAndStatusSurvivesARestart_data() {
        QTest::addColumn<StoredRecording>("recording");
        StoredRecording bare = makeRecording(RecordingStatus::awaiting(), "A.m4a");
        QTest::newRow("awaiting, nothing optional") << bare;
        StoredRecording full = makeRecording(RecordingStatus::succeeded("Hello there"), "B.wav");
        full.duration = 12.345;
        full.source = RecordingSource::imported;
        full.fileSize = 4096;
        full.deliveredTo = DeliveryDestination{"org.gnome.gedit", "Text Editor"};
        full.language = "en";
        full.wasOnline = false;
        QTest::newRow("succeeded, everything") << full;
        StoredRecording processing = makeRecording(RecordingStatus::processing("note-42"), "C.m4a");
        processing.wasOnline = true;
        QTest::newRow("processing") << processing;
        StoredRecording failed = makeRecording(RecordingStatus::failed("Upload failed."));
        // The optional here holds an empty string, which is not the same as holding nothing. The
        // language member is expected in the JSON and the reloaded value still has to be set.
        failed.language = QString();
        QTest::newRow("failed, empty language, no file") << failed;
    }
    void everyFieldAndStatusSurvivesARestart() {
        QFETCH(StoredRecording, recording);
        writeIndex("u1", {recording});
        // The load blanks the name of a recording whose audio is missing, so the file has to exist
        // for the records to compare equal. Its size does not matter: the row with fileSize 4096
        // has five bytes on disk and still matches, so the size comes from the index.
        if (!recording.fileName.isEmpty())
            writeFile(userFolder("u1") + "/" + recording.fileName, "audio");

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().size(), 1);
        QCOMPARE(store.recordings().first(), recording);

        // The equality above cannot show how an unset field is stored. Encoding the recording once
        // more checks that such a field is left out and not written as null.
        const QJsonObject written = jsonOf(recording);
        QCOMPARE(written.contains("duration"), recording.duration.has_value());
        QCOMPARE(written.contains("deliveredTo"), recording.deliveredTo.has_value());
        QCOMPARE(written.contains("language"), recording.language.has_value());
        QCOMPARE(written.contains("wasOnline"), recording.wasOnline.has_value());
        QCOMPARE(written.value("id").toString(),
                 recording.id.toString(QUuid::WithoutBraces).toUpper());
    }

    // Follows one ingested recording to the text of the index. A destination is set so that the
    // file also has a nested object whose members must be sorted.
    void indexIsSortedPrettyJsonWithWholeSecondDates() {
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        const QString audio = m_dir.filePath("take.m4a");
        writeFile(audio, "not really audio");
        const auto recording =
            store.ingest(audio, RecordingSource::recorded, std::nullopt, /*move=*/true);
        QVERIFY(recording);
        store.setDeliveredTo(recording->id, DeliveryDestination{"firefox", "Firefox"});
        store.flush();
        const QByteArray text = readFile(store.indexURL());
        const QList<QByteArray> order{"\"createdAt\"", "\"deliveredTo\"", "\"appName\"",
                                      "\"bundleID\"",  "\"fileName\"",    "\"fileSize\"",
                                      "\"id\"",        "\"source\"",      "\"status\""};
        // Starting at -1 lets the first member stand at position 0. A member that is missing gives
        // -1 from indexOf, which is not greater than last, so absence fails in the same way as
        // wrong order. The quotes around "id" keep it from matching inside a longer member name.
        qsizetype last = -1;
        for (const QByteArray& member : order) {
            QVERIFY2(text.indexOf(member) > last, member.constData());
            last = text.indexOf(member);
        }
        QVERIFY(text.contains('\n'));
        // The Z has to follow directly after the seconds, so a fraction or a numeric offset would
        // not match.
        QRegularExpression date("\"createdAt\": \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ\"");
        QVERIFY(date.match(QString::fromUtf8(text)).hasMatch());
    }

    // An index may hold more than the store knows. Null counts as unset, an unknown member is
    // passed over, and an unknown key beside a known status is ignored. The id in lower case reads
    // as the same UUID.
    void nullOptionalsAndUnknownMembersRead() {
        QJsonObject record = validRecordJson();
        record.insert("deliveredTo", QJsonValue::Null);
        record.insert("language", QJsonValue::Null);
        record.insert("wasOnline", QJsonValue::Null);
        record.insert("somethingNew", 3);
        record.insert("status", QJsonObject{{"awaiting", QJsonObject{}}, {"paused", 1}});
        record.insert("id", "6f9619ff-8b86-d011-b42d-00c04fc964ff");
        writeIndexJson("u1", {record});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().size(), 1);
        const StoredRecording& read = store.recordings().first();
        QCOMPARE(read.status, RecordingStatus::awaiting());
        QVERIFY(!read.deliveredTo && !read.language && !read.wasOnline);
        QCOMPARE(read.id,
                 QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF")));
    }

    void badIndexIsMovedAsideAndTheAudioStays_data() {
        QTest::addColumn<QByteArray>("content");
        // Builds an index of one valid record with a single member changed, so a refusal can be
        // traced to that member. An undefined value removes the member, because null would be a
        // different case.
        const auto with = [](const QString& key, const QJsonValue& value) {
            QJsonObject record = validRecordJson();
            if (value.isUndefined())
                record.remove(key);
            else
                record.insert(key, value);
            return QJsonDocument(QJsonArray{record}).toJson();
        };
        QTest::newRow("half written") << QByteArray("[\n  {\n    \"createdAt\": \"2024-");
        QTest::newRow("not an array") << QByteArray("{}");
        // The brackets balance, so depth alone is what makes this text unreadable.
        QTest::newRow("nested too deeply") << QByteArray(5000, '[') + QByteArray(5000, ']');
        QTest::newRow("invalid UTF-8") << QByteArray("[\"\xff\"]");
        // From here on the text is valid JSON and the refusal comes from decoding the record. As
        // the array has one entry, no record is left to keep.
        QTest::newRow("no fileSize") << with("fileSize", QJsonValue::Undefined);
        QTest::newRow("fractional fileSize") << with("fileSize", 1.5);
        QTest::newRow("other source") << with("source", "dictated");
        QTest::newRow("date without time") << with("createdAt", "2024-03-09");
        QTest::newRow("id not a UUID") << with("id", "recording-1");
        // Both keys are known statuses, so the record does not say which one holds. This differs
        // from a known key beside an unknown one, which loads.
        QTest::newRow("two status keys")
            << with("status", QJsonObject{{"awaiting", QJsonObject{}},
                                          {"failed", QJsonObject{{"error", "x"}}}});
        QTest::newRow("no status key") << with("status", QJsonObject{});
        QTest::newRow("succeeded without transcript")
            << with("status", QJsonObject{{"succeeded", QJsonObject{}}});
        QTest::newRow("destination without name")
            << with("deliveredTo", QJsonObject{{"bundleID", "firefox"}});
        QTest::newRow("wasOnline a string") << with("wasOnline", "yes");
    }
    void badIndexIsMovedAsideAndTheAudioStays() {
        // An expected message that does not arrive fails the test, so this line also checks that
        // one file, and not more, was taken back.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Took back 1 audio file"));
        QFETCH(QByteArray, content);
        const QString index = userFolder("u1") + "/index.json";
        writeFile(index, content);
        // The name must be an upper case UUID with a supported extension. Under another name the
        // file would be left alone and the list would stay empty.
        const QString audio = userFolder("u1") + "/6F9619FF-8B86-D011-B42D-00C04FC964FF.m4a";
        writeFile(audio, "audio");

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        // The audio the index named is taken back, with what its file says of it.
        QCOMPARE(store.recordings().size(), 1);
        QCOMPARE(store.recordings().first().fileName, QFileInfo(audio).fileName());
        QCOMPARE(store.recordings().first().status, RecordingStatus::awaiting());
        QVERIFY(!QFile::exists(index));
        QCOMPARE(readFile(audio), QByteArray("audio"));
        // The ending of the new name is chosen when the file is moved, so the test looks for the
        // fixed part and expects one match.
        const QStringList moved =
            QDir(userFolder("u1")).entryList({"index.json.corrupt-*"}, QDir::Files);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(readFile(userFolder("u1") + "/" + moved.first()), content);
        // The window can tell the user where the file went, once.
        QCOMPARE(store.setAsideFile(), std::optional(userFolder("u1") + "/" + moved.first()));
        // The spy is attached after the load, so it counts the signal from the acknowledgement and
        // not the one for setting the file aside.
        QSignalSpy told(&store, &RecordingsStore::setAsideFileChanged);
        store.acknowledgeSetAside();
        QCOMPARE(store.setAsideFile(), std::nullopt);
        QCOMPARE(told.size(), 1);
        store.switchUser(QStringLiteral("u2"));
        QCOMPARE(store.setAsideFile(), std::nullopt);
    }

    // Dates at the edges of what the index holds survive a save and the next start; one that
    // could not be written back does not load.
    void datesAtTheEdgesSurviveASave() {
        QJsonArray array;
        // In UTC the first date is 0001-01-01T00:00:00 and the second is 9999-12-31T23:59:59, the
        // two ends of the four-digit years. The third is half an hour before year 1 begins, so it
        // has no such form and two of the three records load.
        for (const char* date : {"0001-01-01T01:00:00+01:00", "9999-12-31T22:59:59-01:00",
                                 "0001-01-01T00:30:00+01:00"}) {
            QJsonObject record = jsonOf(makeRecording(RecordingStatus::awaiting()));
            record.insert("createdAt", date);
            array.append(record);
        }
        writeIndexJson("u1", array);
        // Copied out of the first store, because that store is gone when the dates are compared.
        // The copy is taken before the update, so the first record's status differs later and only
        // createdAt can be compared.
        QList<StoredRecording> loaded;
        {
            RecordingsStore store(root());
            store.switchUser(QStringLiteral("u1"));
            loaded = store.recordings().toList();
            QCOMPARE(loaded.size(), 2);
            store.update(loaded.first().id, RecordingStatus::failed("x")); // saved
        }
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(store.recordings().at(i).createdAt, loaded.at(i).createdAt);
    }

    // One record that does not decode is dropped alone: the others stay listed, the original
    // index is kept aside and the index holds the records that were kept.
    void aRecordThatDoesNotDecodeIsDroppedAlone() {
        // The bad record stands between two good ones, so the test shows that decoding goes on
        // after it. Entries are counted from 0, which makes it entry 1 in the warning.
        QJsonObject bad = validRecordJson();
        bad.insert("source", "dictated");
        const StoredRecording first = makeRecording(RecordingStatus::awaiting());
        const StoredRecording last = makeRecording(RecordingStatus::failed("x"));
        const QByteArray content =
            QJsonDocument(QJsonArray{jsonOf(first), bad, jsonOf(last)}).toJson();
        const QString index = userFolder("u1") + "/index.json";
        writeFile(index, content);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Index entry 1 dropped: .*source"));

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().size(), 2);
        QVERIFY(store.recordings().contains(first) && store.recordings().contains(last));
        const QStringList moved =
            QDir(userFolder("u1")).entryList({"index.json.corrupt-*"}, QDir::Files);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(readFile(userFolder("u1") + "/" + moved.first()), content);
        // There is no flush before this read, so the index with the two kept records has to be on
        // disk by now and not at some later change.
        QCOMPARE(QJsonDocument::fromJson(readFile(index)).array().size(), 2);
    }

    // An index of several megabytes is read in runs on several threads: the records come in
    // file order, a record that does not decode is dropped alone and logged with its place in
    // the whole file, and a file cut short is still moved aside whole.
    void aLargeIndexReadsInFileOrder_data() {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("one record does not decode") << false;
        QTest::newRow("cut short") << true;
    }
    void aLargeIndexReadsInFileOrder() {
        QFETCH(bool, truncated);
        QList<StoredRecording> records;
        const QString transcript = QString(400, QLatin1Char('w'));
        // The times go down by one second per record, which keeps the list newest first, and the
        // number at the end makes each transcript unique, so a swapped pair would show. The
        // language is set so that the load has none to fill in and the records compare equal.
        for (int n = 0; n < 6000; ++n) {
            StoredRecording recording =
                makeRecording(RecordingStatus::succeeded(transcript + QString::number(n)));
            recording.createdAt = recording.createdAt.addSecs(-n);
            recording.language = QStringLiteral("en");
            records.append(recording);
        }
        writeIndex("u1", records);
        const QString index = userFolder("u1") + "/index.json";
        QByteArray content = readFile(index);
        // The transcripts alone come to 6000 times 400, or 2,400,000 bytes, above the 2,097,152
        // asked for here. With fewer or shorter records the file might no longer be read in runs.
        QVERIFY(content.size() > 2 * 1024 * 1024);
        const qsizetype badEntry = 4321;
        if (truncated) {
            // Cutting at three quarters leaves thousands of complete records but no closing
            // bracket. They are not salvaged one by one: the list ends up empty and the cut file
            // is kept as it was.
            content.truncate(content.size() * 3 / 4);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Index load failed, resetting"));
        } else {
            // Each search starts one past the last hit, so after the pass for n the position is
            // that of entry n, and the loop stops at entry 4321. Old and new text are both 20
            // characters long, so the file keeps its size and the other records their places.
            qsizetype at = -1;
            for (qsizetype n = 0; n <= badEntry; ++n)
                at = content.indexOf("\"source\": \"recorded\"", at + 1);
            content.replace(at, 20, "\"source\": \"dictated\"");
            records.removeAt(badEntry);
            QTest::ignoreMessage(
                QtWarningMsg,
                QRegularExpression(
                    QStringLiteral("Index entry %1 dropped: .*source").arg(badEntry)));
            // A dropped record gives two warnings, one that names its place and one that sums up
            // the load. Both are required.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Index kept without 1 "));
        }
        writeFile(index, content);

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        if (truncated) {
            QVERIFY(store.recordings().isEmpty());
            QVERIFY(store.setAsideFile());
            QCOMPARE(readFile(*store.setAsideFile()), content);
        } else {
            QCOMPARE(store.recordings().toList(), records);
        }
    }

    void indexNamingPathsOutsideTheFolderIsRefused_data() {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("parent") << QStringLiteral("../x");
        QTest::newRow("absolute") << QStringLiteral("%ROOT%/outside.m4a");
        QTest::newRow("nested") << QStringLiteral("sub/../../x");
    }
    void indexNamingPathsOutsideTheFolderIsRefused() {
        QFETCH(QString, fileName);
        // The root differs from run to run, so it is put into the absolute row here. The other
        // rows do not contain the marker and stay as they are.
        fileName.replace("%ROOT%", root());
        // Seen from users/u1/recordings, both "../x" and "sub/../../x" lead to users/u1/x. That
        // file and the one in the root are the two that the rows point at, and both must survive.
        const QString victimX = root() + "/users/u1/x";
        const QString victimOutside = root() + "/outside.m4a";
        writeFile(victimX, "keep");
        writeFile(victimOutside, "keep");
        QJsonObject record = validRecordJson();
        record.insert("fileName", fileName);
        writeIndexJson("u1", {record});

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().size(), 1);
        const StoredRecording loaded = store.recordings().first();
        // The record stays listed without its file name, and its size goes from 12 to 0, the same
        // outcome as for audio that is missing.
        QCOMPARE(loaded.fileName, QString());
        QCOMPARE(loaded.fileSize, 0);

        // The name in the loaded copy is already blank, so the outside path is put back before the
        // deletion. The record goes because its id matches, while the file name is checked again
        // when it is used and not just at load.
        StoredRecording hostile = loaded;
        hostile.fileName = fileName;
        store.deleteRecording(hostile);
        QVERIFY(store.recordings().isEmpty());
        QCOMPARE(readFile(victimX), QByteArray("keep"));
        QCOMPARE(readFile(victimOutside), QByteArray("keep"));
        QVERIFY(!store.audioFilePath(hostile));
    }

    // The blank name and the zero size exist in memory first. The index keeps the old name until
    // some change writes the list.
    void missingAudioBlanksTheNameUntilTheNextWrite() {
        // Transcripts without letters: no language is filled in, so the load writes nothing.
        StoredRecording kept = makeRecording(RecordingStatus::succeeded("12 34"), "kept.m4a");
        kept.fileSize = 5;
        StoredRecording gone = makeRecording(RecordingStatus::succeeded("56"), "gone.m4a");
        gone.fileSize = 7;
        writeIndex("u1", {kept, gone});
        writeFile(userFolder("u1") + "/kept.m4a", "audio");
        const QString index = userFolder("u1") + "/index.json";

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().at(0), kept);
        QCOMPARE(store.recordings().at(1).fileName, QString());
        QCOMPARE(store.recordings().at(1).fileSize, 0);
        QCOMPARE(store.recordings().at(1).status, gone.status);
        QVERIFY(readFile(index).contains("gone.m4a"));

        // Setting the status a recording already has still writes the index. That write carries
        // the list as it is in memory, so the name of the missing file is gone from disk
        // afterwards.
        store.update(kept.id, kept.status);
        store.flush();
        QVERIFY(!readFile(index).contains("gone.m4a"));
    }

    void switchingUsersSwapsListsAndDeletesNothing() {
        writeIndex("alice", {makeRecording(RecordingStatus::succeeded("from alice"))});
        RecordingsStore store(root());
        QSignalSpy changed(&store, &RecordingsStore::recordingsChanged);
        store.switchUser(QStringLiteral("alice"));
        QCOMPARE(store.recordings().size(), 1);
        QCOMPARE(store.rootURL(), userFolder("alice"));

        store.switchUser(QStringLiteral("bob"));
        QVERIFY(store.recordings().isEmpty());
        QCOMPARE(store.currentUserID(), QStringLiteral("bob"));
        QVERIFY(QFileInfo(userFolder("bob")).isDir());

        store.switchUser(QStringLiteral("alice"));
        QCOMPARE(store.recordings().size(), 1);
        // The underscore is there because Qt defines signals as a macro. The count is taken just
        // before alice is selected a second time in a row, which must neither load again nor
        // signal.
        const int signals_ = changed.count();
        store.switchUser(QStringLiteral("alice"));
        QCOMPARE(changed.count(), signals_);

        // Signing out empties the list and the user id, but rootURL stays at the last user's
        // folder. Callers therefore cannot tell from rootURL whether someone is signed in.
        store.switchUser(std::nullopt);
        QVERIFY(store.recordings().isEmpty());
        QVERIFY(!store.currentUserID());
        QCOMPARE(store.rootURL(), userFolder("alice"));
        QVERIFY(QFile::exists(userFolder("alice") + "/index.json"));
    }

    // While no user is signed in, the list can still change in memory, but the last user's index
    // must keep its bytes.
    void changesWithoutAUserAreNotWritten() {
        writeIndex("alice", {makeRecording(RecordingStatus::succeeded("hello"))});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("alice"));
        // A load can fill in languages and write them later. Flushing first makes sure that the
        // bytes and the record taken next are the final ones, so a difference further down would
        // come from the changes made without a user.
        store.flush();
        const QByteArray before = readFile(userFolder("alice") + "/index.json");
        const StoredRecording only = store.recordings().first();
        store.switchUser(std::nullopt);

        const QString audio = m_dir.filePath("late.m4a");
        writeFile(audio, "late audio");
        const auto late = store.ingest(audio, RecordingSource::recorded, std::nullopt, true);
        QVERIFY(late);
        // The recording is removed again before alice returns, so her list is expected to hold the
        // one record she had before.
        store.deleteRecording(*late);
        store.update(only.id, RecordingStatus::failed("x"));
        QCOMPARE(readFile(userFolder("alice") + "/index.json"), before);

        store.switchUser(QStringLiteral("alice"));
        QCOMPARE(store.recordings().toList(), QList<StoredRecording>{only});
    }

    // These ids cannot serve as a single folder name: they are empty, point at the folder itself
    // or its parent, or contain a separator.
    void unusableUserIdsAreNoUser_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("empty") << QString("");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("parent path") << QStringLiteral("../../etc");
    }
    void unusableUserIdsAreNoUser() {
        QFETCH(QString, id);
        writeIndex("alice", {makeRecording(RecordingStatus::succeeded("hello"))});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("alice"));
        // A refused id signs the current user out and does not leave alice signed in, so one
        // user's recordings are not shown under another id.
        store.switchUser(id);
        QVERIFY(!store.currentUserID());
        QVERIFY(store.recordings().isEmpty());
        // Hidden entries are listed too, so a folder made anywhere in the root would show up. The
        // marker and the users folder come from alice's sign-in.
        QCOMPARE(QDir(root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({".legacy-store-migrated", "users"}));
        QCOMPARE(QDir(root() + "/users").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList{"alice"});
    }

    // The rows cover how the extension is chosen: capitals become lower case, and a file without
    // an extension gets m4a.
    void ingestPlacesTheFileUnderItsIdentifier_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("extension");
        QTest::newRow("WAV in capitals, copied") << "Memo.WAV" << false << "wav";
        QTest::newRow("no extension, moved") << "capture" << true << "m4a";
        QTest::newRow("m4a moved") << "take.m4a" << true << "m4a";
    }
    void ingestPlacesTheFileUnderItsIdentifier() {
        QFETCH(QString, sourceName);
        QFETCH(bool, move);
        QFETCH(QString, extension);
        const QString source = m_dir.filePath(sourceName);
        writeFile(source, "0123456789");
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        // The first call copies, so the source is still there for the second, which uses the row's
        // own mode. Taking in one file twice gives two recordings with their own ids and files,
        // which is why two index entries are expected.
        const auto first = store.ingest(source, RecordingSource::imported, std::nullopt, false);
        const auto recording = store.ingest(source, RecordingSource::imported, std::nullopt, move);
        QVERIFY(first && recording);

        const QString stem = recording->id.toString(QUuid::WithoutBraces).toUpper();
        QCOMPARE(recording->fileName, stem + "." + extension);
        QCOMPARE(QFile::exists(source), !move);
        QCOMPARE(readFile(store.rootURL() + "/" + recording->fileName), QByteArray("0123456789"));
        QCOMPARE(recording->fileSize, 10);
        QVERIFY(!recording->duration); // not media
        QCOMPARE(recording->status, RecordingStatus::awaiting());
        QCOMPARE(recording->source, RecordingSource::imported);
        QCOMPARE(store.recordings().first(), *recording);

        store.flush();
        const QJsonArray index = QJsonDocument::fromJson(readFile(store.indexURL())).array();
        QCOMPARE(index.size(), 2);
        // The newest recording comes first on disk as well as in memory.
        QCOMPARE(index.first().toObject().value("id").toString(), stem);
    }

    void ingestReadsTheDurationOfRealAudio() {
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        // Passing nullopt leaves it to the store to find the duration in the file. The source is
        // shared test data, so it is copied and not moved.
        const auto recording = store.ingest(TestSupport::testData("speech-en-11s.wav"),
                                            RecordingSource::imported, std::nullopt, false);
        QVERIFY(recording && recording->duration);
        QVERIFY(qAbs(*recording->duration - 11.0) < 0.5);
        QVERIFY(QFile::exists(TestSupport::testData("speech-en-11s.wav")));
    }

    // A source that does not exist must fail before anything is added. The user's folder was made
    // at sign-in, but not even an empty index may appear in it.
    void ingestOfAMissingFileAddsAndWritesNothing() {
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QVERIFY(!store.ingest(m_dir.filePath("nothing.m4a"), RecordingSource::recorded,
                              std::nullopt, true));
        QVERIFY(store.recordings().isEmpty());
        QVERIFY(!QFile::exists(store.indexURL()));
        QCOMPARE(QDir(store.rootURL()).entryList(QDir::Files), QStringList());
    }

    void aMoveThatFailsFallsBackToACopy() {
        const QString source = m_dir.filePath("take.m4a");
        writeFile(source, "audio");
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        int moves = 0;
        // Replaces the step that moves the file with one that counts and refuses. The count shows
        // that the move was tried once before the copy, and the source remains because copying
        // leaves it in place.
        store.setFileMover([&moves](QFile&, const QString&) {
            ++moves;
            return false; // as when the folder refuses or another file system is in the way
        });
        const auto recording = store.ingest(source, RecordingSource::recorded, std::nullopt, true);
        QVERIFY(recording);
        QCOMPARE(moves, 1);
        QVERIFY(QFile::exists(source));
        QCOMPARE(readFile(store.rootURL() + "/" + recording->fileName), QByteArray("audio"));
    }

    void changesWriteOnlyWhenTheySay() {
        const StoredRecording recording = makeRecording(RecordingStatus::awaiting());
        writeIndex("u1", {recording});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QSignalSpy changed(&store, &RecordingsStore::recordingsChanged);
        const QString index = store.indexURL();

        ino_t before = inodeOf(index);
        // An equal status is written without a signal: the list looks the same to a listener, but
        // the caller's update still reaches the disk.
        store.update(recording.id, RecordingStatus::awaiting());
        store.flush();
        QVERIFY2(inodeOf(index) != before, "an equal status is still written");
        QCOMPARE(changed.count(), 0);

        before = inodeOf(index);
        // Both fields are unset already and the two ids that follow are unknown, so nothing is
        // changed by these four calls. They must cause neither a write nor a signal.
        store.setLanguage(recording.id, std::nullopt);
        store.setOnline(recording.id, std::nullopt);
        store.update(QUuid::createUuid(), RecordingStatus::failed("x"));
        store.setDeliveredTo(QUuid::createUuid(), DeliveryDestination{"a", "A"});
        store.flush();
        QCOMPARE(inodeOf(index), before);
        QCOMPARE(changed.count(), 0);

        store.setLanguage(recording.id, QStringLiteral("hi"));
        store.setOnline(recording.id, true);
        store.setDeliveredTo(recording.id, DeliveryDestination{"a", "A"});
        store.update(recording.id, RecordingStatus::succeeded("नमस्ते"));
        // One signal per change, counted before the flush: listeners hear of a change without
        // waiting for the index to be written.
        QCOMPARE(changed.count(), 4);
        store.flush();

        RecordingsStore reloaded(root());
        reloaded.switchUser(QStringLiteral("u1"));
        const StoredRecording read = reloaded.recordings().first();
        QCOMPARE(read.language, QStringLiteral("hi"));
        QCOMPARE(read.wasOnline, true);
        QCOMPARE(read.deliveredTo, (DeliveryDestination{"a", "A"}));
        QCOMPARE(read.status, RecordingStatus::succeeded("नमस्ते"));
    }

    // Makes hundreds of changes without pausing, so that new ones arrive while earlier writes are
    // still running. The last state must be the one on disk.
    void manyQuickChangesAllReachTheIndex() {
        QList<StoredRecording> made;
        {
            RecordingsStore store(root());
            store.switchUser(QStringLiteral("u1"));
            for (int i = 0; i < 300; ++i) {
                const QString audio = m_dir.filePath(QStringLiteral("take-%1.m4a").arg(i));
                writeFile(audio, "audio");
                const auto recording =
                    store.ingest(audio, RecordingSource::recorded, std::nullopt, true);
                QVERIFY(recording);
                store.setOnline(recording->id, true);
                store.update(recording->id, RecordingStatus::succeeded(QString::number(i)));
                // This removes the takes 0, 7, 14 and so on up to 294, 43 in all, which leaves 257
                // recordings. The positions used below, up to 256, depend on that number.
                if (i % 7 == 0)
                    store.deleteRecording(*recording);
            }
            // Changes spread over the whole list, near the ends of its chunks, while writes run.
            const QList<StoredRecording> all = store.recordings().toList();
            for (qsizetype at : {qsizetype(0), qsizetype(1), qsizetype(100), qsizetype(255),
                                 qsizetype(256), all.size() - 1})
                store.update(all.at(at).id, RecordingStatus::failed(QString::number(at)));
            // With 257 recordings, positions 250 to 256 exist, so seven are removed and 250
            // remain. Two of the positions updated just before are among them, so an edit followed
            // by a removal is covered too.
            store.deleteRecordings(all.mid(250, 10));
            made = store.recordings().toList();
            store.flush();
            // The writes that encoded only the changed parts left the bytes of a whole encode.
            QCOMPARE(readFile(store.indexURL()), IndexFile::encode(made));
        }
        RecordingsStore reloaded(root());
        reloaded.switchUser(QStringLiteral("u1"));
        QCOMPARE(reloaded.recordings().size(), made.size());
        for (qsizetype i = 0; i < made.size(); ++i) {
            const StoredRecording& read = reloaded.recordings().at(i);
            QCOMPARE(read.id, made.at(i).id);
            QCOMPARE(read.status, made.at(i).status);
            QCOMPARE(read.fileName, made.at(i).fileName);
            QCOMPARE(read.wasOnline, true);
        }
    }

    // Ten changes, each with the snapshot held and not held, make 20 rows. The texts are compared
    // literally in the test, so a new row needs a branch with exactly the same text; without one
    // it runs with no change made.
    void aSnapshotKeepsTheListAsItWasTaken_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("snapshotHeld");
        for (const char* change :
             {"prepend before a full chunk", "prepend twice", "edit first", "edit last of a chunk",
              "edit first of a chunk", "edit last", "remove across chunks", "remove a whole chunk",
              "remove all", "edit where"}) {
            for (const bool held : {true, false}) {
                QTest::addRow("%s, snapshot %s", change, held ? "held" : "written and gone")
                    << QString::fromLatin1(change) << held;
            }
        }
    }

    // A copy of the store's list (what the index writer encodes on its thread) is not changed
    // by any later change of the list, and both encode as a plain list of the same records, also
    // through the encoder that keeps the bytes of the chunks it encoded last (while the copy is
    // still held, and once it is gone, when only the encoder shares the list's chunks).
    void aSnapshotKeepsTheListAsItWasTaken() {
        QFETCH(QString, change);
        QFETCH(bool, snapshotHeld);
        constexpr qsizetype kChunk = RecordingList::kChunkSize;
        // A plain list that gets the same changes as the chunked one. After the change the two
        // must agree, so the model serves as the expected result for every branch.
        QList<StoredRecording> model;
        // Two chunks and 88 more records make the size no multiple of the chunk size, so a partly
        // filled chunk is covered. The position becomes the transcript, which the "edit where"
        // branch reads back as a number.
        for (qsizetype i = 0; i < 2 * kChunk + 88; ++i)
            model.append(makeRecording(RecordingStatus::succeeded(QString::number(i))));
        RecordingList list(model);
        const QList<StoredRecording> before = model;
        ChunkedIndexEncoder<StoredRecording> encoder;
        // The first encode fills the encoder with the bytes of the unchanged chunks, so the later
        // calls have something to reuse. It gets a temporary copy, which is gone after this line
        // and does not hold on to the chunks.
        QCOMPARE(encoder.encode(RecordingList(list)).join(), IndexFile::encode(before));
        // Without a held snapshot the variable is an empty list, and the encoder is then the one
        // other holder of the chunks. A change must not alter content whose bytes the encoder has
        // kept.
        const RecordingList snapshot = snapshotHeld ? list : RecordingList();
        const auto edit = [&](qsizetype at) {
            const RecordingStatus status = RecordingStatus::failed(QStringLiteral("changed"));
            list.edit(at).status = status;
            model[at].status = status;
        };
        // Both lists report how many records they removed, and the two counts are compared along
        // with the content.
        const auto removeIf = [&](const std::function<bool(const StoredRecording&)>& match) {
            QCOMPARE(list.removeIf(match), model.removeIf(match));
        };
        if (change == "prepend before a full chunk" || change == "prepend twice") {
            for (int i = change == "prepend twice" ? 2 : 1; i > 0; --i) {
                const StoredRecording added = makeRecording(RecordingStatus::awaiting());
                list.prepend(added);
                model.prepend(added);
            }
        } else if (change == "edit first") {
            edit(0);
        } else if (change == "edit last of a chunk") {
            edit(kChunk - 1);
        } else if (change == "edit first of a chunk") {
            edit(kChunk);
        } else if (change == "edit last") {
            edit(model.size() - 1);
        } else if (change == "remove across chunks") {
            // The ids lie at position 3, on both sides of the first chunk boundary and at the very
            // end, so one call has to remove records from several chunks and leave the rest in
            // order.
            const QSet<QUuid> ids{model.at(3).id, model.at(kChunk - 1).id, model.at(kChunk).id,
                                  model.last().id};
            removeIf([&ids](const StoredRecording& r) { return ids.contains(r.id); });
        } else if (change == "remove a whole chunk") {
            QSet<QUuid> ids;
            for (qsizetype i = kChunk; i < 2 * kChunk; ++i)
                ids.insert(model.at(i).id);
            removeIf([&ids](const StoredRecording& r) { return ids.contains(r.id); });
        } else if (change == "remove all") {
            removeIf([](const StoredRecording&) { return true; });
        } else if (change == "edit where") {
            // Picks the payloads "0", "9", "18" and so on, which spreads the edits over all the
            // chunks. The payload of a succeeded status is its transcript, here a number.
            const auto every9th = [](const StoredRecording& r) {
                return r.status.payload().toInt() % 9 == 0;
            };
            list.editWhere(every9th, [](StoredRecording& r) { r.language = QStringLiteral("en"); });
            for (StoredRecording& r : model)
                if (every9th(r))
                    r.language = QStringLiteral("en");
        }

        QCOMPARE(list.size(), model.size());
        QCOMPARE(list.toList(), model);
        // One side reached its content through changes and the other is built afresh from the
        // model. Equality must depend on the records and not on how they are divided into chunks.
        QVERIFY(list == RecordingList(model));
        QVERIFY(std::equal(list.begin(), list.end(), model.cbegin(), model.cend()));
        // After "remove all" both lists are empty, and first, last and at need at least one
        // record.
        if (!model.isEmpty()) {
            QCOMPARE(list.first(), model.first());
            QCOMPARE(list.at(model.size() - 1), model.last());
        }
        QCOMPARE(IndexFile::encode(list), IndexFile::encode(model));
        QCOMPARE(encoder.encode(list).join(), IndexFile::encode(model));
        if (snapshotHeld) {
            QCOMPARE(snapshot.toList(), before);
            QCOMPARE(IndexFile::encode(snapshot), IndexFile::encode(before));
            // The older list is encoded after the newer one. The encoder must notice that the
            // chunks differ again, or it would return the bytes of the changed list.
            QCOMPARE(encoder.encode(snapshot).join(), IndexFile::encode(before));
        }
    }

    void aFailedWriteIsLoggedAndTheNextOneCarriesTheChange() {
        const StoredRecording recording = makeRecording(RecordingStatus::awaiting());
        writeIndex("u1", {recording});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        const QString index = store.indexURL();
        // A folder with the index's own name makes the write fail without any change of
        // permissions, so it also fails for a user whom permissions do not stop. An empty folder
        // is easily removed again afterwards.
        QVERIFY(QFile::remove(index));
        QVERIFY(QDir().mkdir(index));

        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression("^Index persist failed: cannot write .*index.json"));
        store.update(recording.id, RecordingStatus::failed(QStringLiteral("first")));
        store.flush();
        QVERIFY(QDir().rmdir(index));
        // This changes the language and not the status. The reloaded record has both, so a write
        // carries the whole current state and the change from the failed write is not lost.
        store.setLanguage(recording.id, QStringLiteral("en"));
        store.flush();

        RecordingsStore reloaded(root());
        reloaded.switchUser(QStringLiteral("u1"));
        QCOMPARE(reloaded.recordings().first().status,
                 RecordingStatus::failed(QStringLiteral("first")));
        QCOMPARE(reloaded.recordings().first().language, QStringLiteral("en"));
    }

    // Audio in the folder that the index does not list (a write that failed, a crash before
    // it) is taken back at the next load as an awaiting recording, by the file's time among
    // the others, and written; names that are not the store's own are left alone.
    void unlistedAudioIsTakenBack() {
        const QString folder = userFolder("u1");
        const QString listedName = JsonFields::uuidText(QUuid::createUuid()) + ".m4a";
        StoredRecording listed = makeRecording(RecordingStatus::succeeded("12 34"), listedName);
        listed.fileSize = 5;
        writeIndex("u1", {listed});
        writeFile(folder + "/" + listedName, "audio");
        const QUuid newer = QUuid::createUuid();
        // The copy gets the current time, which puts this recording before the listed one from
        // 2024. It is a wav file and comes back as imported, while the m4a file further down comes
        // back as recorded.
        QVERIFY(QFile::copy(TestSupport::testData("speech-en-11s.wav"),
                            folder + "/" + JsonFields::uuidText(newer) + ".wav"));
        const QUuid older = QUuid::createUuid();
        const QString olderPath = folder + "/" + JsonFields::uuidText(older) + ".m4a";
        writeFile(olderPath, "junk");
        const QDateTime olderTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        {
            // The time can be set only on an open file, and ReadWrite leaves the content as it is.
            // The block closes the file before the store looks at the folder.
            QFile file(olderPath);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(olderTime, QFileDevice::FileModificationTime));
        }
        // Three names that are not the store's own: no UUID at all, a UUID in lower case, and a
        // proper UUID with an extension that is not supported.
        const QStringList foreign{"notes.txt",
                                  QUuid::createUuid().toString(QUuid::WithoutBraces) + ".m4a",
                                  JsonFields::uuidText(QUuid::createUuid()) + ".mov"};
        for (const QString& name : foreign)
            writeFile(folder + "/" + name, "other");

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Took back 2 audio file"));
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        store.flush();

        const QList<StoredRecording> expected = store.recordings().toList();
        QCOMPARE(expected.size(), 3);
        QCOMPARE(expected[0].id, newer);
        QCOMPARE(expected[0].source, RecordingSource::imported);
        QCOMPARE(expected[0].status, RecordingStatus::awaiting());
        QVERIFY(expected[0].duration && std::abs(*expected[0].duration - 11.0) < 0.1);
        QCOMPARE(expected[1], listed);
        QCOMPARE(expected[2].id, older);
        QCOMPARE(expected[2].source, RecordingSource::recorded);
        QCOMPARE(expected[2].createdAt, olderTime);
        QCOMPARE(expected[2].fileSize, 4);
        QCOMPARE(expected[2].duration, std::nullopt);
        // The second store finds the recordings listed in the index, so it takes nothing back and
        // must show the same list, including the order.
        RecordingsStore restarted(root());
        restarted.switchUser(QStringLiteral("u1"));
        QCOMPARE(restarted.recordings().toList(), expected);
        for (const QString& name : foreign)
            QCOMPARE(readFile(folder + "/" + name), QByteArray("other"));
    }

    // Dictations an earlier run finished but did not store go to the next user who signs in,
    // once, as awaiting recordings.
    void leftoverDictationsGoToTheNextUser() {
        // The UUID has a prefix, so this is not a name the store gives to its own files. The path
        // therefore has to be handed over with keepLeftovers.
        const QString leftover = m_dir.filePath(
            "mrv-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + ".m4a");
        QVERIFY(QFile::copy(TestSupport::testData("speech-en-11s.wav"), leftover));
        RecordingsStore store(root());
        // No user is signed in yet, so there is no folder to put the file in. The path waits until
        // switchUser provides one.
        store.keepLeftovers({leftover});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Took back 1 audio file"));
        store.switchUser(QStringLiteral("u1"));
        store.flush();
        QCOMPARE(store.recordings().size(), 1);
        const StoredRecording taken = store.recordings().first();
        QCOMPARE(taken.source, RecordingSource::recorded);
        QCOMPARE(taken.status, RecordingStatus::awaiting());
        QVERIFY(!QFile::exists(leftover));
        QVERIFY(store.audioFilePath(taken) && QFile::exists(*store.audioFilePath(taken)));
        QVERIFY(readFile(store.indexURL()).contains(taken.fileName.toUtf8()));
        // The leftovers were used up by the first sign-in, so the next user must not receive them
        // again.
        store.switchUser(QStringLiteral("u2"));
        QVERIFY(store.recordings().isEmpty());
    }

    // A write that finds no room (the file size limit stands in for a full disk) is said once,
    // with the system's reason, however many writes then fail; the recording stays in memory,
    // and at the next start its audio is taken back. A write that succeeds ends the silence.
    void aWriteThatFindsNoRoomIsSaidOnceAndNothingIsLost() {
        const QString chosen = m_dir.filePath("talk.wav");
        QVERIFY(QFile::copy(TestSupport::testData("speech-en-11s.wav"), chosen));
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QSignalSpy failed(&store, &RecordingsStore::indexWriteFailed);
        std::optional<StoredRecording> recording;
        {
            // The limit holds until the block ends. Moving the audio inside one directory tree is
            // a rename and writes no content, so the 100 bytes affect the index and not the
            // recording.
            const TestSupport::FileSizeLimit full(100);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Index persist failed: .*File too large"));
            // Both failed writes are logged, one for the ingest and one for the update, and each
            // registered pattern is used up by one message. The signal to the user comes once.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Index persist failed: .*File too large"));
            recording = store.ingest(chosen, RecordingSource::imported, std::nullopt, true);
            QVERIFY(recording);
            store.flush();
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.first().first().toString(), QStringLiteral("File too large"));
            store.update(recording->id, RecordingStatus::failed(QStringLiteral("x")));
            store.flush();
            // The signal may still be waiting in the event loop. Handling events first means that
            // a second one would have arrived before the count is checked.
            QCoreApplication::processEvents();
            QCOMPARE(failed.size(), 1);
        }
        QCOMPARE(store.recordings().size(), 1);
        QVERIFY(!QFile::exists(store.indexURL()));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Took back 1 audio file"));
        RecordingsStore restarted(root());
        restarted.switchUser(QStringLiteral("u1"));
        QCOMPARE(restarted.recordings().size(), 1);
        const StoredRecording taken = restarted.recordings().first();
        // The id comes from the name of the audio file, so the recording returns under the id it
        // had, even though no index was ever written.
        QCOMPARE(taken.id, recording->id);
        QCOMPARE(taken.fileName, recording->fileName);
        QCOMPARE(taken.source, RecordingSource::imported);
        QCOMPARE(taken.status, RecordingStatus::awaiting());
        QVERIFY(taken.duration && std::abs(*taken.duration - 11.0) < 0.1);

        // The limit is gone, so this write succeeds and the first store may report a failure
        // again. The events are handled so that the store has learned of the success before the
        // next write fails.
        store.update(recording->id, RecordingStatus::awaiting());
        store.flush();
        QCoreApplication::processEvents();
        {
            const TestSupport::FileSizeLimit full(100);
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("^Index persist failed: .*File too large"));
            store.update(recording->id, RecordingStatus::failed(QStringLiteral("y")));
            store.flush();
            QTRY_COMPARE(failed.size(), 2);
        }
    }

    // The totals the store keeps change by change match a count over the whole list after
    // every kind of change, and a change never counts the list again.
    void totalsFollowEachChange() {
        const DeliveryDestination kate{QStringLiteral("org.kde.kate"), QStringLiteral("Kate")};
        const DeliveryDestination slack{QStringLiteral("slack"), QStringLiteral("Slack")};
        QList<StoredRecording> records;
        // Six transcripts of one to six words, an hour apart, with durations from 10 to 15
        // seconds. The two applications alternate and get three each, so words, times and
        // applications all count in the totals.
        for (int i = 0; i < 6; ++i) {
            StoredRecording r = makeRecording(
                RecordingStatus::succeeded(QStringLiteral("word ").repeated(i + 1).trimmed()));
            r.createdAt = r.createdAt.addSecs(-3600 * i);
            r.duration = 10.0 + i;
            r.deliveredTo = i % 2 ? kate : slack;
            records.append(r);
        }
        records.append(makeRecording(RecordingStatus::failed(QStringLiteral("No network."))));
        writeIndex(QStringLiteral("u"), records);
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u"));
        // Compares the totals the store keeps with a fresh count over its current list. It is
        // called after every change so that a wrong step shows at once and cannot be cancelled out
        // by a later one.
        const auto matches = [&store] {
            return store.stats() == TranscriptStatistics::stats(store.recordings(), {}) &&
                   store.lifetimeTopApps(5) ==
                       TranscriptStatistics::lifetimeTopApps(store.recordings(), 5, {});
        };
        QVERIFY(matches());
        const QString audio = root() + QStringLiteral("/take.m4a");
        writeFile(audio, "m4a");
        const std::optional<StoredRecording> added =
            store.ingest(audio, RecordingSource::recorded, 3.5, true);
        QVERIFY(added);
        QVERIFY(matches());
        store.update(added->id, RecordingStatus::succeeded(QStringLiteral("one two three four "
                                                                          "five six seven")));
        QVERIFY(matches());
        store.setDeliveredTo(added->id, DeliveryDestination{QStringLiteral("org.gnome.gedit"),
                                                            QStringLiteral("Text Editor")});
        QVERIFY(matches());
        store.setDeliveredTo(added->id, kate); // from one application to another
        QVERIFY(matches());
        // This recording had failed and now has a transcript, so it must be added to the totals.
        // The next update goes the other way and must take one out.
        store.update(records.last().id, RecordingStatus::succeeded(QStringLiteral("retried")));
        QVERIFY(matches());
        store.update(records.first().id, RecordingStatus::failed(QStringLiteral("Gone.")));
        QVERIFY(matches());
        // Two recordings go in one call: the one with four words, delivered to kate, and the one
        // added above. Both have to be subtracted.
        store.deleteRecordings({records.at(3), *added});
        QVERIFY(matches());
        store.switchUser(std::nullopt);
        QCOMPARE(store.stats(), TranscriptStats{});
    }

    // Each change is told with what it did.
    void changesAreToldWithWhatTheyDid() {
        const StoredRecording kept = makeRecording(RecordingStatus::awaiting());
        writeIndex(QStringLiteral("u"), {kept});
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u"));
        QList<RecordingsChange> told;
        // Connected after the first load, so the reset of that load is not in the list. Four
        // entries are expected, one for each of the four calls that follow.
        connect(&store, &RecordingsStore::recordingsEdited, this,
                [&told](const RecordingsChange& change) { told.append(change); });
        const QString audio = root() + QStringLiteral("/take.m4a");
        writeFile(audio, "m4a");
        const std::optional<StoredRecording> added =
            store.ingest(audio, RecordingSource::recorded, 1.0, true);
        QVERIFY(added);
        store.setOnline(kept.id, true);
        store.deleteRecording(*added);
        store.switchUser(std::nullopt);
        QCOMPARE(told.size(), 4);
        QCOMPARE(told.at(0).kind, RecordingsChange::Kind::inserted);
        QCOMPARE(told.at(1).kind, RecordingsChange::Kind::edited);
        // The new recording was put in front, so the kept one has moved from position 0 to 1. The
        // change also carries the record as it was before the edit.
        QCOMPARE(told.at(1).position, qsizetype(1));
        QCOMPARE(told.at(1).before, kept);
        QCOMPARE(told.at(2).kind, RecordingsChange::Kind::removed);
        QCOMPARE(told.at(2).removed.size(), qsizetype(1));
        QCOMPARE(told.at(2).removed.first().id, added->id);
        QCOMPARE(told.at(3).kind, RecordingsChange::Kind::reset);
    }

    // Deleting every recording removes each one's file, also when the store goes at once (the
    // application quits right after) or reads its folder again at once (a load takes back audio
    // files the index does not list): no deleted recording comes back.
    void deletedRecordingsStayDeleted_data() {
        QTest::addColumn<bool>("reloadAtOnce");
        QTest::newRow("store gone at once") << false;
        QTest::newRow("folder read again at once") << true;
    }
    void deletedRecordingsStayDeleted() {
        QFETCH(bool, reloadAtOnce);
        // Files named as the store names them, so that a load would take back one left over.
        const auto stored = [](const QString& transcript) {
            StoredRecording made = makeRecording(RecordingStatus::succeeded(transcript));
            made.fileName = JsonFields::uuidText(made.id) + QStringLiteral(".m4a");
            return made;
        };
        QList<StoredRecording> all;
        for (int i = 0; i < 300; ++i)
            all << stored(QStringLiteral("x"));
        const StoredRecording kept = stored(QStringLiteral("kept"));
        writeIndex("u1", all + QList<StoredRecording>{kept});
        for (const StoredRecording& recording : all + QList<StoredRecording>{kept})
            writeFile(userFolder("u1") + u'/' + recording.fileName, "a");
        {
            RecordingsStore store(root());
            store.switchUser(QStringLiteral("u1"));
            // The files of 300 recordings have to go. No flush follows, since the test is about
            // what happens when the store is closed or reloaded directly afterwards.
            store.deleteRecordings(all);
            QCOMPARE(store.recordings().toList(), QList<StoredRecording>{kept});
            if (reloadAtOnce) {
                store.switchUser(std::nullopt);
                store.switchUser(QStringLiteral("u1"));
                QCOMPARE(store.recordings().toList(), QList<StoredRecording>{kept});
            }
        }
        // The listing is read without waiting, so the files must be gone by the time the store has
        // been destroyed.
        QCOMPARE(QDir(userFolder("u1")).entryList({QStringLiteral("*.m4a")}),
                 QStringList{kept.fileName});
        RecordingsStore again(root());
        again.switchUser(QStringLiteral("u1"));
        QCOMPARE(again.recordings().toList(), QList<StoredRecording>{kept});
    }

    void deleteRemovesTheNamedFileAndEveryRecordOfTheId() {
        StoredRecording a = makeRecording(RecordingStatus::succeeded("a"), "a.m4a");
        StoredRecording noFile = makeRecording(RecordingStatus::failed("x"));
        StoredRecording b = makeRecording(RecordingStatus::succeeded("b"), "b.m4a");
        // The same recording is listed twice, so that one deletion has to remove both entries.
        writeIndex("u1", {a, noFile, b, a});
        writeFile(userFolder("u1") + "/a.m4a", "a");
        writeFile(userFolder("u1") + "/b.m4a", "b");
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));

        // This recording has no file name. Joined to the folder, an empty name would give the
        // folder itself, so the test checks that the folder and the other files are still there.
        store.deleteRecording(noFile);
        QCOMPARE(store.recordings().size(), 3);
        QVERIFY(QFile::exists(userFolder("u1") + "/a.m4a"));
        QVERIFY(QFileInfo(userFolder("u1")).isDir());

        store.deleteRecording(a);
        QCOMPARE(store.recordings().toList(), QList<StoredRecording>{b});
        // The file may be removed shortly after the call returns, so the check is repeated until
        // it is gone.
        QTRY_VERIFY(!QFile::exists(userFolder("u1") + "/a.m4a"));

        // Not in the list: its file still goes, and the unchanged list is written.
        StoredRecording stranger = makeRecording(RecordingStatus::awaiting(), "b.m4a");
        // Writes from the deletions above must be finished before the inode is read, or one of
        // them could be mistaken for the write of the next call.
        store.flush();
        const ino_t before = inodeOf(store.indexURL());
        store.deleteRecording(stranger);
        store.flush();
        QTRY_VERIFY(!QFile::exists(userFolder("u1") + "/b.m4a"));
        QVERIFY(inodeOf(store.indexURL()) != before);
        QCOMPARE(store.recordings().size(), 1);
    }

    void loadBackfillsLanguagesOnce() {
        StoredRecording english = makeRecording(RecordingStatus::succeeded("hello world"));
        StoredRecording hindi = makeRecording(RecordingStatus::succeeded("नमस्ते दुनिया"));
        StoredRecording tamil = makeRecording(RecordingStatus::succeeded("வணக்கம் உலகம்"));
        // The text of a failed recording is an error message and not a transcript, so it gets no
        // language although the words are the same as in the first record.
        StoredRecording failed = makeRecording(RecordingStatus::failed("hello world"));
        StoredRecording present = makeRecording(RecordingStatus::succeeded("hello world"));
        // An empty string counts as a language that is already there, so the load must not replace
        // it with one derived from the transcript.
        present.language = QString();
        writeIndex("u1", {english, hindi, tamil, failed, present});
        const QString index = userFolder("u1") + "/index.json";

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(store.recordings().at(0).language, QStringLiteral("en"));
        QCOMPARE(store.recordings().at(1).language, QStringLiteral("hi"));
        QCOMPARE(store.recordings().at(2).language, QStringLiteral("ta"));
        QVERIFY(!store.recordings().at(3).language);
        QCOMPARE(store.recordings().at(4).language, QString());

        store.flush();
        const ino_t written = inodeOf(index);
        // Going to another user and back makes the store read the index again. The languages are
        // in it now, so the load has nothing to fill in and must leave the file alone.
        store.switchUser(QStringLiteral("other"));
        store.switchUser(QStringLiteral("u1"));
        QCOMPARE(inodeOf(index), written);
    }

    void legacyFolderMovesToTheFirstUserOnly() {
        const QString legacy = root() + "/recordings";
        StoredRecording old = makeRecording(RecordingStatus::succeeded("old one"), "old.m4a");
        QDir().mkpath(legacy);
        QVERIFY(IndexFile::write(legacy + "/index.json", QList<StoredRecording>{old}));
        writeFile(legacy + "/old.m4a", "old audio");
        writeFile(legacy + "/.hidden", "hidden");
        writeFile(legacy + "/clash.m4a", "legacy clash");
        // The user already has a file with this name. The move must not overwrite it, so the older
        // file stays behind in the legacy folder.
        writeFile(userFolder("first") + "/clash.m4a", "user's own");

        RecordingsStore store(root());
        store.switchUser(QStringLiteral("first"));
        QCOMPARE(store.recordings().size(), 1);
        QCOMPARE(store.recordings().first().fileName, QStringLiteral("old.m4a"));
        QCOMPARE(readFile(userFolder("first") + "/old.m4a"), QByteArray("old audio"));
        QVERIFY(QFile::exists(userFolder("first") + "/.hidden"));
        QCOMPARE(readFile(userFolder("first") + "/clash.m4a"), QByteArray("user's own"));
        QCOMPARE(readFile(legacy + "/clash.m4a"), QByteArray("legacy clash"));
        QVERIFY(QFile::exists(root() + "/.legacy-store-migrated"));

        // The marker shows that the legacy folder has been dealt with, so a later user gets
        // nothing from it, although a file is still lying there.
        store.switchUser(QStringLiteral("second"));
        QVERIFY(store.recordings().isEmpty());
        QCOMPARE(QDir(userFolder("second")).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    void freshInstallOnlyCreatesTheMarker() {
        RecordingsStore store(root());
        store.switchUser(QStringLiteral("first"));
        QVERIFY(QFile::exists(root() + "/.legacy-store-migrated"));
        QVERIFY(!QFileInfo::exists(root() + "/recordings"));
        QVERIFY(QFileInfo(userFolder("first")).isDir());
        // Masks the two read permissions and expects neither to be set: the user's folder holds
        // private recordings, so the group and others may not read it.
        QCOMPARE(QFileInfo(root() + "/users/first").permissions() &
                     (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }

    // The sets are compared as a whole, so the order does not matter, but adding or dropping an
    // extension in the store has to be repeated here.
    void supportedExtensions() {
        QCOMPARE(
            RecordingsStore::supportedExtensions(),
            QSet<QString>({"m4a", "mp3", "mp4", "mpeg", "mpga", "wav", "webm", "ogg", "flac"}));
    }
};

// Supplies main, with an application object and its event handling for the signals. The moc output
// is included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestRecordingsStore)
#include "tst_RecordingsStore.moc"

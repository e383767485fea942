/*
 * Exercises FormatHistoryStore against real files in a temporary folder, with a fixed clock and
 * time zone so that expiry gives the same answer on any day and machine. A typical test writes or
 * records entries, selects a user with switchUser, changes something, calls flush and then reads
 * the JSON file back. A second store made on the same folder plays the part of the next program
 * start. The folder is shared by the tests and emptied by init() before each one.
 */
#include "StoreJson.h"
#include "stores/FormatHistoryStore.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Must stay above kNow: constants in one file are initialised from top to bottom, and kNow is
// built from this zone.
const QTimeZone kBerlin("Europe/Berlin");
// 10:00 in Berlin on 1 April 2024, the day after summer time began.
const QDateTime kNow = QDateTime(QDate(2024, 4, 1), QTime(10, 0), kBerlin).toUTC();

// Each call draws a new id, so two calls never give equal entries; a test that compares entries
// has to keep the one it recorded. The emoji, slot, destination and regenerated flag are not set
// here, which makes the result the smallest entry that gets written.
FormatHistoryEntry makeEntry(const QDateTime& createdAt, bool pinned = false) {
    FormatHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = createdAt;
    entry.promptId = QStringLiteral("prompt-1");
    entry.formatTitle = QStringLiteral("Fix grammar");
    entry.originalText = QStringLiteral("teh text");
    entry.resultText = QStringLiteral("the text");
    entry.outcome = FormatOutcome::pastedInPlace;
    entry.pinned = pinned;
    return entry;
}

// A file that cannot be opened reads as empty bytes, the same as an empty file. Tests that care
// about the difference ask QFile::exists.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing file, damaged text and a top-level object all come back as an empty array, so a size
// of 0 alone does not prove that a file was written.
QJsonArray readArray(const QString& path) {
    return QJsonDocument::fromJson(readFile(path)).array();
}

} // namespace

class TestFormatHistoryStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Repeats the store's folder layout by hand, so a change of that layout fails here instead of
    // going unnoticed.
    QString fileOf(const QString& user) const {
        return m_dir.path() + "/users/" + user + "/format-history.json";
    }
    // Injects the root folder, the clock and the zone. Stores made within one test share the
    // folder but no memory, so what a later one knows it has read from disk.
    std::unique_ptr<FormatHistoryStore> makeStore() {
        return std::make_unique<FormatHistoryStore>(
            m_dir.path(), [] { return kNow; }, kBerlin);
    }
    // The contents of the user's files set aside.
    QByteArrayList movedAside(const QString& user) const {
        // The suffix after "corrupt-" is matched by a wildcard, so tests compare the contents of
        // the files and not their exact names.
        const QDir folder(m_dir.path() + "/users/" + user);
        QByteArrayList contents;
        for (const QString& name : folder.entryList({"format-history.json.corrupt-*"}, QDir::Files))
            contents.append(readFile(folder.filePath(name)));
        return contents;
    }
    // Creates the user's folder first, because QFile does not create missing folders. A failing
    // QVERIFY leaves only this helper: the test is marked as failed but its caller carries on.
    void writeFile(const QString& path, const QByteArray& content) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private slots:
    // QTest calls this before every test function and every data row. removeRecursively deletes
    // the folder itself too, so it has to be made again.
    void init() {
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // Records one entry with every optional field set and one with none, then checks the list, the
    // text of the file and a reload.
    void entriesPersistPerUserWithEveryField() {
        FormatHistoryEntry full = makeEntry(kNow.addSecs(-60));
        full.formatEmoji = QStringLiteral("✍️");
        full.slot = 3;
        full.destination = DeliveryDestination{"org.gnome.gedit", "Text Editor"};
        full.outcome = FormatOutcome::copiedToClipboard;
        full.wasRegenerated = true;
        const FormatHistoryEntry bare = makeEntry(kNow);

        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        store->record(full);
        store->record(bare);
        // The entry recorded last comes first.
        QCOMPARE(store->entries(), (QList<FormatHistoryEntry>{bare, full}));

        store->flush();
        const QByteArray text = readFile(fileOf("alice"));
        // Member names in the order the file must hold them: alphabetical, with the two members of
        // destination following it directly because they are nested inside.
        const QList<QByteArray> order{"\"createdAt\"", "\"destination\"",   "\"appName\"",
                                      "\"bundleID\"",  "\"formatEmoji\"",   "\"formatTitle\"",
                                      "\"id\"",        "\"originalText\"",  "\"outcome\"",
                                      "\"pinned\"",    "\"promptId\"",      "\"resultText\"",
                                      "\"slot\"",      "\"wasRegenerated\""};
        // The bare entry is written first, so the full one starts at the second "createdAt". The
        // search begins there, and last starts one position before it so that createdAt itself
        // passes the "greater than" check. A missing name gives -1 and fails as well.
        const qsizetype second = text.indexOf("\"createdAt\"", text.indexOf("\"createdAt\"") + 1);
        qsizetype last = second - 1;
        for (const QByteArray& member : order) {
            QVERIFY2(text.indexOf(member, second) > last, member.constData());
            last = text.indexOf(member, second);
        }
        const QJsonObject first = readArray(fileOf("alice")).first().toObject();
        // Unset fields must be left out altogether; contains() would also find a member written as
        // null.
        for (const char* absent : {"formatEmoji", "slot", "destination", "wasRegenerated"})
            QVERIFY(!first.contains(QLatin1String(absent)));

        auto reloaded = makeStore();
        reloaded->switchUser(QStringLiteral("alice"));
        QCOMPARE(reloaded->entries(), store->entries());
    }

    void switchingUsersKeepsEachFile() {
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        // Sixty days old, so only the pin keeps it from expiring when it is recorded and when it
        // is loaded again.
        const FormatHistoryEntry pinned = makeEntry(kNow.addDays(-60), true);
        store->record(pinned);
        // There is no flush before the switch, so the store itself must see to it that alice's
        // unsaved entry is not lost.
        store->switchUser(QStringLiteral("bob"));
        QVERIFY(store->entries().isEmpty());
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries(), QList<FormatHistoryEntry>{pinned});

        // Selecting the current user again must not announce a change. The spy is created only now
        // so that it does not count the earlier switches.
        QSignalSpy changed(store.get(), &FormatHistoryStore::entriesChanged);
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(changed.count(), 0);

        // An empty id means that nobody is selected. Entries can still be recorded, but they must
        // not end up in the file of the previous user: alice's still holds one entry after the
        // flush, and her list does not gain the new one.
        store->switchUser(QString());
        QVERIFY(!store->currentUserID());
        QVERIFY(store->entries().isEmpty());
        store->record(makeEntry(kNow));
        QCOMPARE(store->entries().size(), 1);
        store->flush();
        QCOMPARE(readArray(fileOf("alice")).size(), 1);
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries(), QList<FormatHistoryEntry>{pinned});
    }

    // Used as a folder name, these ids would name the users folder's parent, the users folder
    // itself or a nested folder.
    void unusableUserIdsTouchNoFolder_data() {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("dot") << QStringLiteral(".");
        QTest::newRow("slash") << QStringLiteral("a/b");
    }
    void unusableUserIdsTouchNoFolder() {
        QFETCH(QString, id);
        auto store = makeStore();
        store->switchUser(id);
        QVERIFY(!store->currentUserID());
        store->record(makeEntry(kNow));
        // init() left the root empty, so anything listed here would have been made by the store.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList());
    }

    void expiryAfterThirtyCalendarDaysUnlessPinned_data() {
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("kept");
        // 30 calendar days before 10:00 summer time is 10:00 winter time: 30 × 24 h - 1 h.
        const QDateTime cutoff = QDateTime(QDate(2024, 3, 2), QTime(10, 0), kBerlin);
        // Days count back from 1 April: 31 of them lead to 1 March, one day before the cutoff.
        QTest::newRow("31 days back") << kNow.addDays(-31) << false << false;
        QTest::newRow("31 days back, pinned") << kNow.addDays(-31) << true << true;
        QTest::newRow("exactly at the cutoff") << cutoff << false << true;
        QTest::newRow("a second earlier") << cutoff.addSecs(-1) << false << false;
        // Summer time took an hour out of this span, so 30 × 24 hours back is 09:00 in Berlin on 2
        // March, an hour before the cutoff. The row fails if expiry is ever counted in seconds
        // instead of calendar days.
        QTest::newRow("30 × 24 hours back") << kNow.addSecs(-30 * 86400) << false << false;
    }
    // An expired entry is already gone after record(), with no reload needed, and does not reach
    // the file either.
    void expiryAfterThirtyCalendarDaysUnlessPinned() {
        QFETCH(QDateTime, createdAt);
        QFETCH(bool, pinned);
        QFETCH(bool, kept);
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        store->record(makeEntry(createdAt, pinned));
        QCOMPARE(store->entries().size(), kept ? 1 : 0);
        store->flush();
        QCOMPARE(readArray(fileOf("alice")).size(), kept ? 1 : 0);
    }

    // Loading drops the 40-day-old entry from the list but does not count as a change worth
    // saving. The file keeps both entries until togglePin makes a change that is written.
    void loadPrunesButLeavesTheFileUntilTheNextWrite() {
        QJsonArray array{jsonOf(makeEntry(kNow.addDays(-40))), jsonOf(makeEntry(kNow))};
        writeFile(fileOf("alice"), QJsonDocument(array).toJson());
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries().size(), 1);
        QCOMPARE(readArray(fileOf("alice")).size(), 2);
        store->togglePin(store->entries().first().id);
        store->flush();
        QCOMPARE(readArray(fileOf("alice")).size(), 1);
    }

    void fileWithoutOptionalMembersLoadsAndStaysWithout() {
        QJsonObject entry = jsonOf(makeEntry(kNow));
        // Null is treated like a missing member, and the unknown futureField is ignored. The
        // rewrite must turn neither the null nor the absent fields into written members.
        entry.insert("slot", QJsonValue::Null);
        entry.insert("futureField", true);
        writeFile(fileOf("alice"), QJsonDocument(QJsonArray{entry}).toJson());
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries().size(), 1);
        QVERIFY(!store->entries().first().slot);
        store->togglePin(store->entries().first().id);
        store->flush();
        const QJsonObject written = readArray(fileOf("alice")).first().toObject();
        for (const char* absent : {"formatEmoji", "slot", "destination", "wasRegenerated"})
            QVERIFY(!written.contains(QLatin1String(absent)));
        QCOMPARE(written.value("pinned"), QJsonValue(true));
    }

    // The first row is valid JSON but not an array, and is treated just like text that does not
    // parse.
    void badFileIsMovedAsideAndTheListEmpty_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("top level object") << QByteArray("{\"entries\": []}");
        QTest::newRow("damaged") << QByteArray("[{\"id\": ");
    }
    void badFileIsMovedAsideAndTheListEmpty() {
        QFETCH(QByteArray, content);
        writeFile(fileOf("alice"), content);
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        QVERIFY(store->entries().isEmpty());
        // The file is moved, not copied: nothing remains under the old name, and its bytes are
        // found unchanged under the new one.
        QVERIFY(!QFile::exists(fileOf("alice")));
        QCOMPARE(movedAside("alice"), QByteArrayList{content});
        // Said until the user has seen it, and for that user only.
        QVERIFY(store->setAsideFile());
        QCOMPARE(readFile(*store->setAsideFile()), content);
        store->switchUser(QStringLiteral("bob"));
        QCOMPARE(store->setAsideFile(), std::nullopt);
        writeFile(fileOf("carol"), content);
        store->switchUser(QStringLiteral("carol"));
        QVERIFY(store->setAsideFile());
        // Carol's notice goes away only through this call; bob never had one, as his folder held
        // no bad file.
        store->acknowledgeSetAside();
        QCOMPARE(store->setAsideFile(), std::nullopt);
    }

    // An entry that does not decode is dropped alone: the original file is kept aside and the
    // file holds the entries that were kept.
    void aBadEntryIsDroppedAndTheOthersKept_data() {
        // Each row alters one member of an otherwise good entry: key names the member and value
        // replaces it.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the member is missing
        QTest::newRow("other outcome") << "outcome" << QJsonValue("printed");
        QTest::newRow("no pinned") << "pinned" << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("createdAt a number") << "createdAt" << QJsonValue(1700000000);
        QTest::newRow("fraction of a second")
            << "createdAt" << QJsonValue("2024-04-01T08:00:00.5Z");
        QTest::newRow("slot not a number") << "slot" << QJsonValue("three");
    }
    void aBadEntryIsDroppedAndTheOthersKept() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject bad = jsonOf(makeEntry(kNow));
        if (value.isUndefined())
            bad.remove(key);
        else
            bad.insert(key, value);
        const FormatHistoryEntry good = makeEntry(kNow, true);
        const QByteArray content = QJsonDocument(QJsonArray{jsonOf(good), bad}).toJson();
        writeFile(fileOf("alice"), content);
        // Has to be set up before the load that logs the warning. The pattern demands position 1,
        // where the bad entry stands, and the name of the faulty member; the test fails if no such
        // warning appears.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(QStringLiteral("Index entry 1 dropped: .*%1").arg(key)));

        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries(), QList<FormatHistoryEntry>{good});
        QCOMPARE(movedAside("alice"), QByteArrayList{content});
        // No flush comes before this, so the cleaned file must already be in place after the load,
        // unlike when entries merely expire.
        QCOMPARE(readArray(fileOf("alice")), QJsonArray{jsonOf(good)});
    }

    // Dates at the edges of what the file holds survive a save and the next start; one that
    // could not be written back does not load.
    void datesAtTheEdgesSurviveASave() {
        QJsonArray array;
        // In UTC these are the first second of year 1, the last second of year 9999 and 23:30 on
        // the day before year 1. The third cannot be written with a four-digit year from 0001 on,
        // so two entries load.
        for (const char* date : {"0001-01-01T01:00:00+01:00", "9999-12-31T22:59:59-01:00",
                                 "0001-01-01T00:30:00+01:00"}) {
            QJsonObject entry = jsonOf(makeEntry(kNow, true)); // pinned: never expires
            entry.insert("createdAt", date);
            array.append(entry);
        }
        writeFile(fileOf("alice"), QJsonDocument(array).toJson());
        // The inner block destroys the first store before the second one opens the same file.
        QList<FormatHistoryEntry> loaded;
        {
            auto store = makeStore();
            store->switchUser(QStringLiteral("alice"));
            loaded = store->entries();
            QCOMPARE(loaded.size(), 2);
            // Two toggles cancel out, so the list must equal loaded again. A single one would
            // leave the entry unpinned and open to expiry.
            store->togglePin(loaded.first().id); // saved
            store->togglePin(loaded.first().id);
        }
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        QCOMPARE(store->entries(), loaded);
    }

    void rerunPinDeleteAndClear() {
        auto store = makeStore();
        store->switchUser(QStringLiteral("alice"));
        const FormatHistoryEntry older = makeEntry(kNow.addSecs(-120));
        const FormatHistoryEntry newer = makeEntry(kNow.addSecs(-60));
        store->record(older);
        store->record(newer);
        // The list is now older, newer, older. It follows the order of recording, not createdAt,
        // and a repeated id is not merged.
        store->record(older); // recorded twice: two entries

        // The result, the outcome and the regenerated flag change in place: the entry stays at
        // index 1 and keeps its creation time.
        store->updateResult(newer.id, QStringLiteral("better text"),
                            FormatOutcome::copiedToClipboard);
        const FormatHistoryEntry updated = store->entries().at(1);
        QCOMPARE(updated.resultText, QStringLiteral("better text"));
        QCOMPARE(updated.outcome, FormatOutcome::copiedToClipboard);
        QCOMPARE(updated.wasRegenerated, true);
        QCOMPARE(updated.createdAt, newer.createdAt);

        store->flush();
        // With the file gone, any write would bring it back. Calls with an unknown id must
        // therefore leave nothing to save.
        QFile::remove(fileOf("alice"));
        store->updateResult(QUuid::createUuid(), QStringLiteral("x"), FormatOutcome::pastedInPlace);
        store->togglePin(QUuid::createUuid());
        store->flush();
        QVERIFY(!QFile::exists(fileOf("alice")));

        // With the id present twice, only the first match is pinned.
        store->togglePin(older.id);
        QVERIFY(store->entries().at(0).pinned);
        QVERIFY(!store->entries().at(2).pinned);

        // Removes both copies, although the first one is pinned by now and no longer equal to the
        // entry passed in.
        store->deleteEntry(older);
        QCOMPARE(store->entries(), QList<FormatHistoryEntry>{updated});
        store->deleteEntry(makeEntry(kNow));
        store->flush();
        QCOMPARE(readArray(fileOf("alice")).size(), 1);

        // Pinned first, because clearAll must also remove what expiry would spare. The file stays
        // behind holding an empty array.
        store->togglePin(updated.id);
        store->clearAll();
        QVERIFY(store->entries().isEmpty());
        store->flush();
        QCOMPARE(readFile(fileOf("alice")).trimmed(), QByteArray("[]"));
    }
};

QTEST_GUILESS_MAIN(TestFormatHistoryStore)
#include "tst_FormatHistoryStore.moc"

// The home of the transcripts window: the list model's filters, days and expansion, the row and
// day texts, the more menu, the dictation pill, the summary strip, the permissions banner, and
// the page itself over a real store in a temporary folder, driven with mouse events.

#include "app/GlobalShortcuts.h"
#include "app/HotkeyName.h"
#include "core/UserDefaults.h"
#include "core/WorkPools.h"
#include "delivery/AppIconCache.h"
#include "fakes/FakeHotkeyGrabber.h"
#include "fakes/FakeKeySynthesizer.h"
#include "fakes/FakeMicrophonePermission.h"
#include "fakes/ManualTimers.h"
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "support/PoolHold.h"
#include "support/TranscriptsFixture.h"
#include "ui/MRVDesign.h"
#include "ui/kit/AppIconView.h"
#include "ui/kit/DestinationChip.h"
#include "ui/kit/KbdKey.h"
#include "ui/kit/MetaChip.h"
#include "ui/transcripts/CollapseControl.h"
#include "ui/transcripts/CountBadge.h"
#include "ui/transcripts/DayGrouping.h"
#include "ui/transcripts/EmptyTranscriptsCard.h"
#include "ui/transcripts/FilterChip.h"
#include "ui/transcripts/MoreActionsMenu.h"
#include "ui/transcripts/PermissionBannerRow.h"
#include "ui/transcripts/PermissionsBanner.h"
#include "ui/transcripts/PulseDot.h"
#include "ui/transcripts/RowCopyStates.h"
#include "ui/transcripts/SectionHeader.h"
#include "ui/transcripts/SetAsideNotice.h"
#include "ui/transcripts/ShortcutHeroPill.h"
#include "ui/transcripts/StatTile.h"
#include "ui/transcripts/StatsOpener.h"
#include "ui/transcripts/SummaryCard.h"
#include "ui/transcripts/TranscriptListDelegate.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptRowContent.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

Q_DECLARE_METATYPE(RecordingStatus)
Q_DECLARE_METATYPE(AppPhase)
Q_DECLARE_METATYPE(TranscriptFilter)

namespace {

const QTimeZone kUtc = QTimeZone::utc();
// Fixed so that "today" does not depend on the day the tests run. At 14:05 the day is 50,700
// seconds old, so recordings dated some minutes back still fall on 3 March.
const QDateTime kNow(QDate(2026, 3, 3), QTime(14, 5), kUtc);
const DeliveryDestination kKate{QStringLiteral("org.kde.kate"), QStringLiteral("Kate")};

// Makes a record in memory only; no audio file is written. With audio it gets a file name made
// from its own identifier and a size of 48,213 bytes, the "48 KB" of metaLines(). A store that
// loads such a record finds no file and drops the name, which is why rowClicks() expects the menu
// without its audio entries.
StoredRecording recording(const QDateTime& at, const RecordingStatus& status,
                          std::optional<double> duration = 12.0, bool audio = true) {
    StoredRecording made;
    made.id = QUuid::createUuid();
    made.createdAt = at;
    made.duration = duration;
    made.status = status;
    if (audio) {
        made.fileName = made.id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".m4a");
        made.fileSize = 48'213;
    }
    return made;
}

// Keeps the default duration of 12 s and leaves the online flag unset, so neither the long nor the
// offline filter keeps it unless a test changes those fields.
StoredRecording said(const QDateTime& at, const QString& text) {
    return recording(at, RecordingStatus::succeeded(text));
}

// An entry without an action is the rule between groups. It is written as a dash so that its place
// in the menu is compared as well.
QStringList titles(const QList<MoreActionsMenu::Entry>& entries) {
    QStringList found;
    for (const MoreActionsMenu::Entry& entry : entries)
        found << (entry.action ? entry.title : QStringLiteral("—"));
    return found;
}

// A store in a temporary data folder with one signed-in user, and a home over it with fakes for
// the desktop. Records what the home asks of the window.
class HomeBed {
    QTemporaryDir m_data; // first made, last gone: the store writes into it until its end

public:
    // The index has to be on disk before switchUser() makes the store take up the user's list.
    // With no recordings given, no index is written and the store starts as it would for a new
    // user.
    explicit HomeBed(const QList<StoredRecording>& recordings = {}) {
        if (!recordings.isEmpty())
            StatsSeed::writeIndex(m_data.path(), QStringLiteral("u1"), recordings);
        store = std::make_unique<RecordingsStore>(m_data.path());
        store->switchUser(QStringLiteral("u1"));
        defaults = std::make_unique<UserDefaults>(m_data.filePath(QStringLiteral("prefs.ini")));
        icons = std::make_unique<AppIconCache>(m_data.filePath(QStringLiteral("app-icons")));
        shortcuts = std::make_unique<GlobalShortcuts>(grabber, *defaults);
        // Granted from the start, so that the permissions banner stays hidden unless a test is
        // about it.
        microphone.current = MicrophonePermission::Status::authorized;
        microphone.answer = MicrophonePermission::Status::authorized;
        state = std::make_unique<TranscriptsViewState>(
            TranscriptsFixture::inertViewServices(*store), QStringLiteral("en"), 0, 0);
    }

    QString dataPath() const { return m_data.path(); }

    // Open and settled; or open with nothing run yet that opening set off.
    TranscriptsHome& open(int width = 900, bool settled = true) {
        // Each call makes a new home over the same store, defaults and state, which is how
        // collapseIsKeptAcrossRebuildsAndWindows() opens a second window. The home before it is
        // destroyed by the assignment, so a reference from an earlier call must not be used any
        // more.
        home = std::make_unique<TranscriptsHome>(
            TranscriptsHome::Services{
                .store = *store,
                .icons = *icons,
                .shortcuts = *shortcuts,
                .microphone = microphone,
                .keys = keys,
                .defaults = *defaults,
                .timers = timers,
                .openSoundSettings = [this] { return ++soundSettings, false; },
                .clock = [] { return kNow; },
                .zone = kUtc,
            },
            *state,
            TranscriptsPages::HomeActions{
                .open = [this](const StoredRecording& r) { opened << r.id; },
                .act = [this](const TranscriptRowAction& a,
                              const StoredRecording& r) { acts << qMakePair(a, r.id); },
                .importAudio = [this] { ++imports; },
                .showStats = [this] { ++stats; },
                .showFormatHistory = [] {},
                .openSettings = [] {},
            });
        // Sized before it is shown, so that the first layout is already made for the width the
        // test asks for.
        home->resize(width, 640);
        home->show();
        // Without settling, work that was put off to later turns of the event loop has not been
        // waited for; the tests of long lists need to see the home in that condition.
        if (settled)
            settle();
        return *home;
    }

    // Brings the list to rest before geometry is read. The view puts its layout off to a later
    // turn, so it is laid out here directly, between two rounds of events: the first delivers what
    // is pending, the last what the layout itself set off.
    void settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents();
        home->list()->doItemsLayout();
        QApplication::processEvents();
    }

    // Clicks at a point of a row's card (its layout's coordinates).
    void clickRow(const QUuid& id, const QPointF& inCard) {
        TranscriptListModel& model = home->model();
        const QModelIndex index = model.index(model.rowOf(id));
        QVERIFY(index.isValid());
        // The card's rectangle is in viewport coordinates and moves with every scroll, so the row
        // is brought into view and settled before the point is worked out.
        home->list()->scrollTo(index);
        settle();
        const QPoint at = (home->delegate().contentRect(index).topLeft() + inCard).toPoint();
        QTest::mouseClick(home->list()->viewport(), Qt::LeftButton, {}, at);
    }
    // Asks the home's own delegate for the layout, so that the points a test clicks follow the
    // real places of the buttons. The row must be listed: rowOf() gives -1 for a recording whose
    // day is closed.
    TranscriptRowLayout layoutOf(const QUuid& id) {
        TranscriptListModel& model = home->model();
        return home->delegate().rowLayout(model.recordingOf(model.item(model.rowOf(id))));
    }

    // The order of the members matters. Shortcuts, state and home are built over the fakes and the
    // objects declared before them, and members are destroyed from the last to the first, so the
    // home goes before anything it refers to.
    FakeHotkeyGrabber grabber;
    FakeMicrophonePermission microphone;
    FakeKeySynthesizer keys;
    ManualTimers timers;
    std::unique_ptr<RecordingsStore> store;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AppIconCache> icons;
    std::unique_ptr<GlobalShortcuts> shortcuts;
    std::unique_ptr<TranscriptsViewState> state;
    std::unique_ptr<TranscriptsHome> home;
    // Filled by the callbacks that open() hands to the home. They are not cleared by a second
    // open(), so counts run on over the life of the bed.
    QList<QUuid> opened;
    QList<QPair<TranscriptRowAction, QUuid>> acts;
    int imports = 0;
    int stats = 0;
    int soundSettings = 0;
};

} // namespace

// There is no init() here: a test that needs a store makes its own HomeBed, and nothing carries
// over to the next. The model tests mostly build a TranscriptListModel straight over the bed's
// store and never open a home, so that only their own calls change it.
class TestTranscriptsHome : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The expected texts are in US English, such as "12,345" and "Tuesday, Mar 3"; the locale
        // of the machine must not change them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QTest::failOnWarning(QRegularExpression(QStringLiteral("no drawing for the symbol")));
    }

    // --- the list model ---

    void filterKeeps_data() {
        QTest::addColumn<TranscriptFilter>("filter");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<std::optional<bool>>("online");
        QTest::addColumn<bool>("kept");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        using Opt = std::optional<double>;
        using On = std::optional<bool>;
        // The limit itself is not long: 30.0 s is left out, 30.1 s is kept.
        QTest::newRow("long, 30.0 s") << TranscriptFilter::longClips << Opt(30.0) << On() << false;
        QTest::newRow("long, 30.1 s") << TranscriptFilter::longClips << Opt(30.1) << On() << true;
        QTest::newRow("long, none") << TranscriptFilter::longClips << Opt() << On() << false;
        // Infinity and 1e300 are above 30 and still left out, like NaN: a duration that cannot be
        // real does not make a long recording.
        QTest::newRow("long, NaN") << TranscriptFilter::longClips << Opt(nan) << On() << false;
        QTest::newRow("long, infinite") << TranscriptFilter::longClips << Opt(inf) << On() << false;
        QTest::newRow("long, 1e300") << TranscriptFilter::longClips << Opt(1e300) << On() << false;
        QTest::newRow("offline, on device")
            << TranscriptFilter::offline << Opt() << On(false) << true;
        QTest::newRow("offline, cloud") << TranscriptFilter::offline << Opt() << On(true) << false;
        // An unset flag is not the same as offline. Only an explicit false passes this filter.
        QTest::newRow("offline, unknown") << TranscriptFilter::offline << Opt() << On() << false;
        QTest::newRow("refined keeps all") << TranscriptFilter::refined << Opt() << On() << true;
        QTest::newRow("all") << TranscriptFilter::all << Opt(1.0) << On(true) << true;
    }
    void filterKeeps() {
        QFETCH(TranscriptFilter, filter);
        QFETCH(std::optional<double>, duration);
        QFETCH(std::optional<bool>, online);
        QFETCH(bool, kept);
        StoredRecording made = said(kNow, QStringLiteral("x"));
        made.duration = duration;
        made.wasOnline = online;
        QCOMPARE(TranscriptFilters::keeps(filter, made), kept);
    }

    void filterRawValues() {
        // Each case goes to its raw value and back, so a new one is covered as soon as allCases()
        // lists it. The look-up minds upper and lower case: "All" finds nothing, and it does not
        // fall back to a default filter.
        for (const TranscriptFilter filter : TranscriptFilters::allCases())
            QCOMPARE(TranscriptFilters::fromRawValue(TranscriptFilters::rawValue(filter)), filter);
        QCOMPARE(TranscriptFilters::fromRawValue(QStringLiteral("All")), std::nullopt);
        QCOMPARE(TranscriptFilters::fromRawValue(QStringLiteral("")), std::nullopt);
    }

    void groupingByDay() {
        const QTimeZone berlin("Europe/Berlin");
        // 23:59 and 00:01 fall on two days; equal times keep the list's order; a day of failed
        // recordings counts no words; the day of the clock change starts at its midnight.
        const StoredRecording late =
            said(QDateTime(QDate(2026, 3, 28), QTime(23, 59), berlin), QStringLiteral("one two"));
        const StoredRecording early =
            said(QDateTime(QDate(2026, 3, 29), QTime(0, 1), berlin), QStringLiteral("three"));
        const StoredRecording sameA =
            said(QDateTime(QDate(2026, 3, 29), QTime(4, 0), berlin), QStringLiteral("a b c"));
        const StoredRecording sameB = recording(QDateTime(QDate(2026, 3, 29), QTime(4, 0), berlin),
                                                RecordingStatus::failed(QStringLiteral("x")));
        const StoredRecording failed = recording(QDateTime(QDate(2026, 3, 27), QTime(9, 0), berlin),
                                                 RecordingStatus::failed(QStringLiteral("no")));
        // The input is out of order on purpose. Days must come newest first, and so must the
        // recordings within a day; sameA and sameB share 04:00 and keep the order they have here,
        // as a stable sort leaves them.
        const QList<DayGroup> groups = DayGrouping::groupedByDay(
            {early, late, sameA, failed, sameB}, berlin, [](const StoredRecording& r) {
                return RecordingsStore::wordCount(r.status.payload());
            });
        QCOMPARE(groups.size(), 3);
        // On this day the clocks in Berlin go from 02:00 to 03:00, so 00:01 and 04:00 have
        // different offsets from UTC and are only 2 h 59 min apart. The day must still start at
        // 00:00 local time, the time both are grouped under.
        QCOMPARE(groups[0].date, QDateTime(QDate(2026, 3, 29), QTime(0, 0), berlin));
        QCOMPARE(groups[0].recordings, (QList<StoredRecording>{sameA, sameB, early}));
        // "a b c" gives 3 and "three" gives 1. The failed sameB would add one more if the callback
        // were asked about its message, so the grouping has to leave failures out of the sum
        // itself.
        QCOMPARE(groups[0].totalWords, 4);
        QCOMPARE(groups[1].recordings, QList<StoredRecording>{late});
        QCOMPARE(groups[2].totalWords, 0);
        // With nothing to group the word callback is not called, so an empty one may be passed;
        // calling it would throw.
        QVERIFY(DayGrouping::groupedByDay({}, berlin, {}).isEmpty());
    }

    void dayTexts_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("date");
        QTest::newRow("today") << QDate(2026, 3, 3) << "Today · Tuesday, Mar 3";
        QTest::newRow("yesterday") << QDate(2026, 3, 2) << "Yesterday · Monday, Mar 2";
        QTest::newRow("older") << QDate(2026, 3, 1) << "Sunday, Mar 1";
        // The year is not shown, not even for a day of the year before.
        QTest::newRow("new year") << QDate(2025, 12, 31) << "Wednesday, Dec 31";
    }
    void dayTexts() {
        QFETCH(QDate, day);
        QFETCH(QString, date);
        QCOMPARE(DayGrouping::displayDate(day, kNow, kUtc), date);
    }

    void totalLabels() {
        // The word part is left out when there are no words. "transcript" has a singular but
        // "words" does not, and only the number of words gets a separator: 1234 stays as it is
        // while 12345 becomes 12,345.
        QCOMPARE(DayGrouping::totalLabel(1, 0), QStringLiteral("1 transcript"));
        QCOMPARE(DayGrouping::totalLabel(2, 0), QStringLiteral("2 transcripts"));
        QCOMPARE(DayGrouping::totalLabel(1, 1), QStringLiteral("1 transcript · 1 words"));
        QCOMPARE(DayGrouping::totalLabel(1234, 12345),
                 QStringLiteral("1234 transcripts · 12,345 words"));
    }

    void seedingAndToggling() {
        const StoredRecording today = said(kNow.addSecs(-60), QStringLiteral("today"));
        const StoredRecording before = said(kNow.addDays(-2), QStringLiteral("before"));
        HomeBed bed({today, before});
        TranscriptListModel model(
            *bed.store, [] { return kNow; }, kUtc);
        QCOMPARE(model.rowCount(), 4); // top, two days, footer: nothing expanded yet
        model.seedExpansionIfNeeded();
        QCOMPARE(model.expandedDays(), QSet<QDate>{kNow.date()});
        // Row 0 is the top item, row 1 today's header and row 2 its recording. The header of the
        // older day is then row 3, so its recording comes in at row 4 when that day is opened.
        QCOMPARE(model.rowOf(today.id), 2);
        QCOMPARE(model.rowOf(before.id), -1);
        model.toggleExpansion(before.createdAt.date());
        QCOMPARE(model.rowOf(before.id), 4);
        model.toggleExpansion(before.createdAt.date());
        QCOMPARE(model.rowOf(before.id), -1);
        QCOMPARE(model.expandedDays(), QSet<QDate>{kNow.date()});
        // Seeding happens once: a day collapsed by hand stays so.
        model.toggleExpansion(kNow.date());
        model.seedExpansionIfNeeded();
        QVERIFY(model.expandedDays().isEmpty());
    }

    void noRecordingTodayExpandsNothingUntilOneComes() {
        const StoredRecording before = said(kNow.addDays(-1), QStringLiteral("before"));
        HomeBed bed({before});
        TranscriptListModel model(
            *bed.store, [] { return kNow; }, kUtc);
        model.seedExpansionIfNeeded();
        // Top, one day, footer. Today has no group yet, so seeding finds no day to open.
        QCOMPARE(model.rowCount(), 3);
        const QString audio = bed.dataPath() + QStringLiteral("/take.wav");
        QFile file(audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        const std::optional<StoredRecording> added =
            bed.store->ingest(audio, RecordingSource::recorded, 2.0, true);
        QVERIFY(added);
        // Ingested now, which the test's clock calls today only when run on that day.
        if (added->createdAt.toTimeZone(kUtc).date() == kNow.date())
            QVERIFY(model.rowOf(added->id) > 0);
        // Holds whichever later day the test runs on: the new recording's day is newer than that
        // of the one already there, and the newest day heads the list.
        QCOMPARE(model.groups().first().recordings.first().id, added->id);
    }

    void filterChangesTheListNotTheSeededDays() {
        StoredRecording longOne = said(kNow.addSecs(-10), QStringLiteral("long"));
        longOne.duration = 45;
        const StoredRecording shortOne = said(kNow.addSecs(-20), QStringLiteral("short"));
        HomeBed bed({longOne, shortOne});
        TranscriptListModel model(
            *bed.store, [] { return kNow; }, kUtc);
        model.seedExpansionIfNeeded();
        // longOne lasts 45 s and stays, shortOne keeps the 12 s of said() and goes. It must be
        // listed again as soon as the filter is lifted, which shows that the day stayed open
        // underneath.
        model.setActiveFilter(TranscriptFilter::longClips);
        QCOMPARE(model.rowOf(shortOne.id), -1);
        QVERIFY(model.rowOf(longOne.id) > 0);
        model.setActiveFilter(TranscriptFilter::all);
        QVERIFY(model.rowOf(shortOne.id) > 0);
    }

    // The model follows each change of the store (a recording comes, changes, enters or leaves
    // the filter, goes, a day comes or goes) to the same items and day totals as a model made
    // afresh over the store, under each filter.
    void followsTheStoreChangeByChange_data() {
        QTest::addColumn<TranscriptFilter>("filter");
        // All filters go through the same changes, because one that only rewrites a row under one
        // filter can add or remove a row, or a whole day, under another.
        for (const TranscriptFilter filter : TranscriptFilters::allCases())
            QTest::newRow(qPrintable(TranscriptFilters::rawValue(filter))) << filter;
    }

    void followsTheStoreChangeByChange() {
        QFETCH(TranscriptFilter, filter);
        // Alone on its day and offline, so that under the offline filter a change of its flag has
        // to take the day away as well.
        StoredRecording alone = said(kNow.addDays(-5), QStringLiteral("alone on its day"));
        alone.wasOnline = false;
        StoredRecording failed =
            recording(kNow.addDays(-1), RecordingStatus::failed("No network."));
        // Shares its time with the failed one, so the model must also keep the order of equal
        // times when either of them changes.
        StoredRecording sameTime = said(kNow.addDays(-1), QStringLiteral("same time as failed"));
        StoredRecording longOne = said(kNow.addSecs(-300), QStringLiteral("a long one"));
        longOne.duration = 45;
        const StoredRecording early = said(kNow.addSecs(-600), QStringLiteral("early words"));
        HomeBed bed({longOne, early, sameTime, failed, alone});
        TranscriptListModel model(
            *bed.store, [] { return kNow; }, kUtc);
        model.seedExpansionIfNeeded();
        // Opened by hand, so that recordings of two days are listed and a change has to move rows
        // there, not just the figures in a header.
        model.toggleExpansion(failed.createdAt.date());
        model.setActiveFilter(filter);
        // Made after the filter is set, which may itself replace the items; from here on only
        // changes of the store are counted.
        QSignalSpy replaced(&model, &TranscriptListModel::itemsReplaced);

        // Compares the model with one built from nothing over the same store, filter and open
        // days. Both are written out as lines: for each group its date, word total and recordings
        // with their payloads, then for each row its kind and the day or recording behind it. The
        // model may update itself in whatever way it likes as long as it ends where the fresh one
        // does; the step's name only tells which change went wrong.
        const auto same = [&](const char* step) {
            TranscriptListModel fresh(
                *bed.store, [] { return kNow; }, kUtc);
            fresh.setActiveFilter(filter);
            // A fresh model has no day open, so toggling each of the open days once gives it the
            // same expansion.
            for (const QDate day : model.expandedDays())
                fresh.toggleExpansion(day);
            const auto describe = [](const TranscriptListModel& m) {
                QStringList lines;
                for (const DayGroup& group : m.groups()) {
                    QStringList ids;
                    for (const StoredRecording& r : group.recordings)
                        ids << r.id.toString() + r.status.payload();
                    lines << group.date.toString(Qt::ISODate) + " " +
                                 QString::number(group.totalWords) + ": " + ids.join(u',');
                }
                for (int row = 0; row < m.rowCount(); ++row) {
                    const TranscriptListModel::Item& item = m.item(row);
                    lines << QString::number(int(item.kind)) + " " +
                                 (item.kind == TranscriptListModel::Item::Kind::recording
                                      ? m.recordingOf(item).id.toString()
                                  : item.kind == TranscriptListModel::Item::Kind::day
                                      ? DayGrouping::dayOf(m.groupOf(item)).toString()
                                      : QString());
                }
                return lines;
            };
            if (describe(model) != describe(fresh))
                qWarning() << step << describe(model) << describe(fresh);
            return describe(model) == describe(fresh);
        };

        const QString audio = bed.dataPath() + QStringLiteral("/take.m4a");
        QFile file(audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("m4a");
        file.close();
        // Stored now: a day newer than every other, the first of the list.
        const std::optional<StoredRecording> added =
            bed.store->ingest(audio, RecordingSource::recorded, 40.0, true);
        QVERIFY(added);
        // The recording is dated by the real clock and not by kNow, so seeding did not open its
        // day. The date is taken in the model's zone, or the wrong day could be toggled around
        // midnight.
        model.toggleExpansion(added->createdAt.toTimeZone(kUtc).date());
        QVERIFY(same("ingest"));
        bed.store->update(added->id, RecordingStatus::succeeded(QStringLiteral("three new words")));
        QVERIFY(same("succeeded"));
        // Touches neither the day, the order nor the word total; the model must come through it
        // without disturbing any of them.
        bed.store->setDeliveredTo(added->id, kKate);
        QVERIFY(same("delivered"));
        bed.store->setOnline(added->id, false); // comes into the offline filter
        QVERIFY(same("offline"));
        bed.store->setOnline(added->id, true); // and leaves it
        QVERIFY(same("online"));
        // A failure turned into a success starts to count: where the filter keeps both recordings
        // of that day, the total goes from the 4 words of "same time as failed" to 5.
        bed.store->update(failed.id, RecordingStatus::succeeded(QStringLiteral("retried")));
        QVERIFY(same("retried"));
        bed.store->setOnline(alone.id, true);
        QVERIFY(same("alone online"));
        bed.store->deleteRecording(alone); // its day goes with it
        QVERIFY(same("alone deleted"));
        // Two recordings of different days in one call: early leaves longOne behind on its day,
        // while added is as a rule the only one on its own, so that day goes too.
        bed.store->deleteRecordings({early, *added});
        QVERIFY(same("two deleted"));
        // None of it read the list again.
        QCOMPARE(replaced.size(), 0);
    }

    // A list too long to group on the spot is grouped on a worker thread. Until the groups come
    // back the home shows no empty card; then they are the groups made on the spot from the
    // list the filter keeps, a change made meanwhile included.
    void longListIsGroupedOnAWorker_data() {
        QTest::addColumn<TranscriptFilter>("filter");
        for (const TranscriptFilter filter : TranscriptFilters::allCases())
            QTest::newRow(qPrintable(TranscriptFilters::rawValue(filter))) << filter;
    }

    void longListIsGroupedOnAWorker() {
        QFETCH(TranscriptFilter, filter);
        QList<StoredRecording> list;
        // Stops at one recording more than is grouped on the spot, the shortest list that goes to
        // the worker. i / 2 runs 0, 0, 1, 1, so the times step back half an hour for every two
        // recordings, which makes 96 a day.
        for (int i = 0; list.size() <= TranscriptListModel::groupedOnTheSpot; ++i) {
            // Two at each time, over a month; every seventh failed, every fifth long, every
            // third offline.
            const QDateTime at = kNow.addSecs(-1800 * (i / 2));
            StoredRecording made =
                i % 7 == 0 ? recording(at, RecordingStatus::failed(QStringLiteral("No network.")))
                           : said(at, QStringLiteral("word ").repeated(1 + i % 11));
            // 45 s passes the long filter and 8 s does not, so each filter that looks at a field
            // gets a real mixture to sort out.
            made.duration = i % 5 == 0 ? 45.0 : 8.0;
            made.wasOnline = i % 3 != 0;
            list << made;
        }
        HomeBed bed(list);
        // Opened without settling, since handling events here could already bring in the groups.
        TranscriptsHome& home = bed.open(900, false);
        TranscriptListModel& model = home.model();
        // Grouping, or done already when the worker was quicker than the window.
        QVERIFY(model.isGrouping() || model.isComplete());
        QVERIFY(!home.emptyCard()->isVisible());
        // Changed while the worker groups the list as it was, as a rule.
        bed.store->deleteRecording(list.at(3));
        // Number 7 is one of the failed ones (7 % 7 is 0). Its word has to count in the day total
        // at the end, though the worker may have begun with the list in which it had none.
        bed.store->update(list.at(7).id, RecordingStatus::succeeded(QStringLiteral("retried")));
        // The filter changes during the grouping as well, so groups made for the earlier filter
        // must not be what is left at the end.
        model.setActiveFilter(filter);
        QTRY_VERIFY(model.isComplete());

        QList<StoredRecording> kept;
        for (const StoredRecording& r : bed.store->recordings())
            if (TranscriptFilters::keeps(filter, r))
                kept << r;
        const QList<DayGroup> expected = DayGrouping::groupedByDay(
            kept, kUtc, [&bed](const StoredRecording& r) { return bed.store->transcriptWords(r); });
        QCOMPARE(model.groups().size(), expected.size());
        QCOMPARE(model.groups(), expected);
        // Only now may the card show, and it must if the filter kept nothing: until the groups are
        // there, no rows does not mean no recordings.
        QCOMPARE(home.emptyCard()->isVisible(), expected.isEmpty());
        // Today's day, seeded open, lists its rows newest first.
        if (!expected.isEmpty() && DayGrouping::dayOf(expected.first()) == kNow.date()) {
            const int header = model.rowOfDay(kNow.date());
            for (int place = 0; place < expected.first().recordings.size(); ++place)
                QCOMPARE(model.rowOf(expected.first().recordings.at(place).id), header + 1 + place);
        }
    }

    // Transcriptions and installs hold every thread of their pool; a list long enough to be
    // grouped on a worker still shows its groups.
    void aLongListGroupsWhileLongJobsHoldTheirPool() {
        QList<StoredRecording> list;
        for (int i = 0; list.size() <= TranscriptListModel::groupedOnTheSpot; ++i)
            list << said(kNow.addSecs(-600 * i), QStringLiteral("word ").repeated(1 + i % 5));
        // Declared before the bed, so it is still there while the home is opened and does its
        // grouping, and goes only after the bed.
        const PoolHold held(WorkPools::longJobs());
        // The test proves nothing while a thread of the pool is free, as the grouping could run on
        // that one; so it waits until all are taken.
        QTRY_VERIFY(held.holdsEveryThread());

        HomeBed bed(list);
        TranscriptListModel& model = bed.open(900, false).model();
        // Can come true only if the grouping does not wait for a thread of the long jobs' pool.
        QTRY_VERIFY(model.isComplete());
        QCOMPARE(model.groups(), DayGrouping::groupedByDay(bed.store->recordings(), kUtc,
                                                           [&bed](const StoredRecording& r) {
                                                               return bed.store->transcriptWords(r);
                                                           }));
    }

    // A day of more rows than it lists at once lists the others over the turns after it opens:
    // then every row is there, in order, as tall as its layout, one under the other; changes to
    // rows not listed yet land where they belong; and the first row in view never moved, whether
    // the user looks at the day or has scrolled to below it.
    void bigDayListsEveryRowOverTurns_data() {
        QTest::addColumn<bool>("scrolledBelow");
        QTest::newRow("looking at the day") << false;
        QTest::newRow("scrolled below it") << true;
    }

    void bigDayListsEveryRowOverTurns() {
        QFETCH(bool, scrolledBelow);
        const QDate busy = kNow.date().addDays(-2);
        // Enough for the rows listed on opening, two full turns and a last turn of 9, so that a
        // turn that is not full is covered too.
        const int count =
            TranscriptListModel::rowsAtOnce + 2 * TranscriptListModel::rowsPerTurn + 9;
        QList<StoredRecording> list{said(kNow.addSecs(-60), QStringLiteral("today"))};
        // Today's recording is list.at(0), so row i of the busy day is list.at(1 + i). Twenty
        // seconds apart and back from 22:00, up to 3,961 rows fit before the day runs out; larger
        // row constants would need a smaller step. The repeated text gives the rows different
        // lengths, and so possibly different heights.
        for (int i = 0; i < count; ++i)
            list << said(QDateTime(busy, QTime(22, 0), kUtc).addSecs(-20 * i),
                         QStringLiteral("row %1 ").arg(i).repeated(1 + i % 9));
        // Closed days below it, more than a screen of them.
        for (int day = 1; day <= 30; ++day)
            list << said(QDateTime(busy.addDays(-day), QTime(9, 0), kUtc), QStringLiteral("below"));
        HomeBed bed(list);
        TranscriptsHome& home = bed.open();
        TranscriptListModel& model = home.model();
        QListView* view = home.list();
        const int header = model.rowOfDay(busy);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          home.delegate().contentRect(model.index(header)).center().toPoint());
        // Nothing has been settled since the click, because the remaining rows come with later
        // turns of the event loop.
        QVERIFY(!model.isComplete());
        // Rows not listed yet: one fails, one goes.
        bed.store->update(list.at(count - 1).id, RecordingStatus::failed(QStringLiteral("x")));
        // The last row of the day, list.at(count), goes; the one before it, changed above, becomes
        // the last. The checks at the end rely on this.
        bed.store->deleteRecording(list.at(count));
        // Gives the scroll bar its range for the rows listed so far. settle() would do that too,
        // but it handles events and would let more rows in.
        view->doItemsLayout();
        if (scrolledBelow)
            view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        else
            view->scrollTo(model.index(header), QAbstractItemView::PositionAtTop);
        // The first item in view by what it shows: a day's date or a recording's identifier.
        const auto rowShowing = [&model](const QVariant& shown) {
            for (int row = 1; row < model.rowCount(); ++row)
                if (model.data(model.index(row), Qt::AccessibleTextRole) == shown)
                    return row;
            return -1;
        };
        // Remembered by what it shows, because its row number changes as rows are inserted above
        // it. The check below makes sure the set-up is right: scrolled to the end, the first item
        // in view lies past the rows listed at once; otherwise it is at the day itself.
        const QModelIndex first = view->indexAt(QPoint(1, 1));
        QCOMPARE(first.row() > header + TranscriptListModel::rowsAtOnce, scrolledBelow);
        const QVariant firstShown = model.data(first, Qt::AccessibleTextRole);
        const int firstTop = view->visualRect(first).top();
        QTRY_VERIFY(model.isComplete());
        bed.settle();
        // When rows come in above the item, the view must scroll by their height, or the item
        // would be pushed down.
        QCOMPARE(view->visualRect(model.index(rowShowing(firstShown))).top(), firstTop);

        const QList<StoredRecording>& day = model.groups().at(model.item(header).group).recordings;
        // One of the count rows was deleted, so count - 1 are left and the last place is count -
        // 2, where the failed one now stands.
        QCOMPARE(day.size(), count - 1);
        QCOMPARE(day.at(count - 2).status, RecordingStatus::failed(QStringLiteral("x")));
        // Needed to ask the delegate for the height of each row, which is then compared with the
        // height the view really gave it.
        QStyleOptionViewItem option;
        option.initFrom(view);
        int bottom = view->visualRect(model.index(header)).bottom();
        for (int place = 0; place < day.size(); ++place) {
            QCOMPARE(day.at(place).id, list.at(1 + place).id);
            const QModelIndex row = model.index(header + 1 + place);
            QCOMPARE(model.recordingOf(model.item(row.row())).id, day.at(place).id);
            const QRect rect = view->visualRect(row);
            // The bottom of a QRect is its last pixel row, top + height - 1, so two items that
            // touch differ by one. A larger difference is a gap, a smaller one an overlap.
            QCOMPARE(rect.top(), bottom + 1);
            QCOMPARE(rect.height(), home.delegate().sizeHint(option, row).height());
            bottom = rect.bottom();
        }
        // The day's rows end at header + count - 1, so the next item must be the header of the
        // first closed day.
        QCOMPARE(model.item(header + count).kind, TranscriptListModel::Item::Kind::day);
    }

    // --- rows ---

    void metaLines_data() {
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QString>("line");
        using Opt = std::optional<double>;
        // Seconds are cut, not rounded: 65.9 s is 1:05 and not 1:06. The no-break spaces keep each
        // figure together with its sign or unit.
        QTest::newRow("65.9 s and a file") << Opt(65.9) << true << "⏱\u00A01:05 · 48\u00A0KB";
        QTest::newRow("no hour field") << Opt(3725) << false << "⏱\u00A062:05";
        QTest::newRow("nothing") << Opt() << false << "";
        // A duration that is there but unusable shows a dash, while one that is missing, as in the
        // row above, drops its part of the line.
        QTest::newRow("NaN") << Opt(std::numeric_limits<double>::quiet_NaN()) << false
                             << "⏱\u00A0—";
        QTest::newRow("1e300") << Opt(1e300) << false << "⏱\u00A0—";
        QTest::newRow("negative") << Opt(-5) << false << "⏱\u00A0—";
    }
    void metaLines() {
        QFETCH(std::optional<double>, duration);
        QFETCH(bool, audio);
        QFETCH(QString, line);
        StoredRecording made = recording(kNow, RecordingStatus::awaiting(), duration, audio);
        if (!audio)
            made.fileSize = 99; // a size left behind without a file is not shown
        QCOMPARE(TranscriptRowContent::metaLineOf(made), line);
    }

    void rowContentByStatus_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<bool>("copyable");
        QTest::newRow("succeeded") << RecordingStatus::succeeded("<b>x</b> two") << "<b>x</b> two"
                                   << QStringList{"Kate", "EN", "2 words"} << true;
        // The word chip goes when there are no words, but the transcript can still be copied: that
        // depends on the status, not on what the text contains.
        QTest::newRow("succeeded, no words")
            << RecordingStatus::succeeded(" \n ") << " \n " << QStringList{"Kate", "EN"} << true;
        QTest::newRow("failed") << RecordingStatus::failed("Server said no") << "Server said no"
                                << QStringList{"Kate", "EN", "Failed"} << false;
        QTest::newRow("awaiting") << RecordingStatus::awaiting() << "Awaiting transcription…"
                                  << QStringList{"Kate", "EN"} << false;
        QTest::newRow("processing")
            << RecordingStatus::processing("n") << "Transcribing on the server…"
            << QStringList{"Kate", "EN"} << false;
    }
    void rowContentByStatus() {
        QFETCH(RecordingStatus, status);
        QFETCH(QString, body);
        QFETCH(QStringList, chips);
        QFETCH(bool, copyable);
        StoredRecording made = recording(kNow, status);
        made.deliveredTo = kKate;
        // The word count is handed in for each status, 3 for the message "Server said no" too. The
        // content must decide for itself to show "Failed" there and not "3 words".
        const TranscriptRowContent content = TranscriptRowContent::of(
            made, QStringLiteral("EN"), RecordingsStore::wordCount(status.payload()));
        QCOMPARE(content.body, body);
        QStringList shown;
        for (const MetaChip::Kind& chip : content.chips)
            shown << MetaChip::text(chip);
        QCOMPARE(shown, chips);
        QCOMPARE(content.transcript.has_value(), copyable);
        // The layout has to agree with the content: a copy button only where there is a transcript
        // to copy, and one place for each chip.
        const TranscriptRowLayout layout = TranscriptRowLayout::make(content, 700);
        QCOMPARE(layout.copy.has_value(), copyable);
        QCOMPARE(layout.chips.size(), chips.size());
    }

    void rowLayoutHitsAndLimits() {
        // A 1 MB transcript on one line: a snippet of at most 201 characters on two lines.
        const QString huge(1'000'000, QLatin1Char('w'));
        const TranscriptRowContent content =
            TranscriptRowContent::of(said(kNow, huge), std::nullopt, 1);
        QVERIFY(content.body.size() <= 201);
        const TranscriptRowLayout layout = TranscriptRowLayout::make(content, 500);
        // The text is a single word with no place to break, and it must still fill two lines and
        // no more, the last one ending in an ellipsis.
        QCOMPARE(layout.bodyLines.size(), 2);
        QVERIFY(layout.bodyLines.last().endsWith(QChar(0x2026)));
        QCOMPARE(layout.hitTest(layout.copy->center()), TranscriptRowLayout::Part::copy);
        QCOMPARE(layout.hitTest(layout.remove.center()), TranscriptRowLayout::Part::remove);
        QCOMPARE(layout.hitTest(layout.more.center()), TranscriptRowLayout::Part::more);
        // The gaps between columns and buttons belong to the card.
        QCOMPARE(layout.hitTest(QPointF(layout.remove.left() - 2, layout.remove.center().y())),
                 TranscriptRowLayout::Part::card);
        QCOMPARE(layout.hitTest(QPointF(layout.time.right() + 8, 4)),
                 TranscriptRowLayout::Part::card);
        // Just left of the card's edge, so it hits no part at all, unlike the gaps inside the
        // card.
        QCOMPARE(layout.hitTest(QPointF(-1, 4)), TranscriptRowLayout::Part::none);
        // A line break is kept; the second line is cut.
        const QStringList lines = TranscriptRowLayout::wrappedLines(
            QStringLiteral("first\nsecond\nthird"), TranscriptRowLayout::bodyFont({}), 400, 2);
        // Only the first line and the number of lines are fixed here. The second line is taken
        // from the result, since where it is cut depends on the font; its beginning is checked
        // below.
        QCOMPARE(lines,
                 (QStringList{"first", "second third"}).mid(0, 1) + QStringList{lines.value(1)});
        QVERIFY(lines.value(1).startsWith(QStringLiteral("second")));
    }

    void moreMenuEntries_data() {
        QTest::addColumn<RecordingStatus>("status");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<QStringList>("entries");
        // Two things decide the entries independently: Listen, Re-transcribe and Show in File
        // Manager need the audio file, View and Copy need a transcript. The rule and Delete are
        // there in every row.
        const QStringList all{"Listen",        "View transcript",      "Copy transcript",
                              "Re-transcribe", "Show in File Manager", "—",
                              "Delete"};
        const QStringList audioOnly{"Listen", "Re-transcribe", "Show in File Manager", "—",
                                    "Delete"};
        QTest::newRow("succeeded with audio") << RecordingStatus::succeeded("t") << true << all;
        QTest::newRow("failed with audio") << RecordingStatus::failed("e") << true << audioOnly;
        QTest::newRow("awaiting with audio") << RecordingStatus::awaiting() << true << audioOnly;
        QTest::newRow("processing with audio")
            << RecordingStatus::processing("n") << true << audioOnly;
        QTest::newRow("succeeded, audio gone")
            << RecordingStatus::succeeded("t") << false
            << QStringList{"View transcript", "Copy transcript", "—", "Delete"};
        QTest::newRow("failed, audio gone")
            << RecordingStatus::failed("e") << false << QStringList{"—", "Delete"};
    }
    void moreMenuEntries() {
        QFETCH(RecordingStatus, status);
        QFETCH(bool, audio);
        QFETCH(QStringList, entries);
        QCOMPARE(titles(MoreActionsMenu::entries(recording(kNow, status, 3.0, audio))), entries);
    }

    void moreMenuCarriesTheWholeTranscript() {
        const QString text = QStringLiteral("  spaced & <b>kept</b>  ");
        const QList<MoreActionsMenu::Entry> entries = MoreActionsMenu::entries(said(kNow, text));
        // Listen comes first, so 1 is View and 2 is Copy. Both must carry the text with its outer
        // spaces and tags as they are, and not the shortened one a row shows.
        QCOMPARE(entries[1].action->kind, TranscriptRowAction::Kind::viewTranscript);
        QCOMPARE(entries[1].action->text, text);
        QCOMPARE(entries[2].action->text, text);
    }

    // The built menu shows the rule before "Delete" also when nothing comes before it.
    void moreMenuDrawsTheRuleBeforeDeleteAlone() {
        std::unique_ptr<QMenu> menu(MoreActionsMenu::build(
            recording(kNow, RecordingStatus::failed("e"), 3.0, false), [](const auto&) {},
            nullptr));
        // The unique_ptr owns the menu. If closing deleted it as well, it would be destroyed
        // twice.
        menu->setAttribute(Qt::WA_DeleteOnClose, false);
        menu->popup(QPoint(0, 0));
        // The places of the actions are read below, after the menu has been laid out and shown.
        QVERIFY(QTest::qWaitForWindowExposed(menu.get()));
        const QList<QAction*> actions = menu->actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions[0]->objectName(), QStringLiteral("mrv.transcripts.moreMenuRule"));
        // By default QMenu hides a separator that has nothing before it, so the height is
        // measured: being in the list of actions does not mean that the rule is drawn.
        const QRect rule = menu->actionGeometry(actions[0]);
        QVERIFY(rule.height() >= 5);
        QVERIFY(menu->actionGeometry(actions[1]).top() >= rule.bottom());
        QCOMPARE(actions[1]->text(), QStringLiteral("Delete"));
    }

    // --- the dictation pill ---

    void caps_data() {
        QTest::addColumn<std::optional<QKeyCombination>>("shortcut");
        QTest::addColumn<QStringList>("caps");
        using Key = std::optional<QKeyCombination>;
        // With no shortcut stored the pill names the default, Ctrl and the full stop.
        QTest::newRow("none stored") << Key() << QStringList{"Ctrl", "."};
        QTest::newRow("Ctrl+Alt+Space")
            << Key(Qt::CTRL | Qt::ALT | Qt::Key_Space) << QStringList{"Ctrl", "Alt", "Space"};
        QTest::newRow("Alt+Tab") << Key(Qt::ALT | Qt::Key_Tab) << QStringList{"Alt", "⇥"};
        QTest::newRow("Alt+Shift+Up")
            << Key(Qt::ALT | Qt::SHIFT | Qt::Key_Up) << QStringList{"Alt", "Shift", "↑"};
        QTest::newRow("Ctrl+Esc") << Key(Qt::CTRL | Qt::Key_Escape) << QStringList{"Ctrl", "⎋"};
        QTest::newRow("F5") << Key(QKeyCombination(Qt::Key_F5)) << QStringList{"F5"};
    }
    void caps() {
        QFETCH(std::optional<QKeyCombination>, shortcut);
        QFETCH(QStringList, caps);
        QCOMPARE(ShortcutHeroPill::capsFor(shortcut), caps);
    }

    void prettyKeyNames() {
        QCOMPARE(ShortcutHeroPill::prettyKeyName(QStringLiteral("Return")), QStringLiteral("↩"));
        QCOMPARE(ShortcutHeroPill::prettyKeyName(QStringLiteral("Del")), QStringLiteral("⌦"));
        QCOMPARE(ShortcutHeroPill::prettyKeyName(QStringLiteral("Backspace")), QStringLiteral("⌫"));
        // Names are matched exactly as spelled. "return" is not "Return", so it comes back
        // unchanged, as "K" does.
        QCOMPARE(ShortcutHeroPill::prettyKeyName(QStringLiteral("return")),
                 QStringLiteral("return"));
        QCOMPARE(ShortcutHeroPill::prettyKeyName(QStringLiteral("K")), QStringLiteral("K"));
    }

    void heroPerPhaseAndHover_data() {
        QTest::addColumn<AppPhase>("phase");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("hoverFill");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<QString>("help");
        const QString start = QStringLiteral("Click or press your shortcut to start dictation.");
        const QColor hover = ShortcutHeroPill::hoverFill;
        QTest::newRow("idle") << AppPhase::idle() << "Start recording" << MRVDesign::ink << hover
                              << 1.0 << start;
        // An error looks just like idle, so the next click starts a new dictation. Its message
        // must not appear on the pill, which the test checks for "Boom".
        QTest::newRow("error") << AppPhase::error("Boom") << "Start recording" << MRVDesign::ink
                               << hover << 1.0 << start;
        QTest::newRow("recording")
            << AppPhase::recording() << "Stop recording" << MRVDesign::red << MRVDesign::red << 1.0
            << "Click or press your shortcut to stop.";
        // The three phases after recording share one look and offer only to cancel. They do not
        // change colour under the pointer, so both fills are the same.
        for (const AppPhase& phase :
             {AppPhase::uploading(), AppPhase::transcribing(), AppPhase::refining()})
            QTest::newRow(qPrintable(QString::number(int(phase.kind()))))
                << phase << "Cancel" << MRVDesign::ink << MRVDesign::ink << 0.85
                << "Click to cancel.";
    }
    void heroPerPhaseAndHover() {
        QFETCH(AppPhase, phase);
        QFETCH(QString, label);
        QFETCH(QColor, fill);
        QFETCH(QColor, hoverFill);
        QFETCH(double, opacity);
        QFETCH(QString, help);
        int toggles = 0;
        ShortcutHeroPill pill([&toggles] { ++toggles; }, [] { return kNow; });
        pill.setPhase(phase);
        QCOMPARE(pill.labelText(), label);
        QCOMPARE(pill.backgroundColor(), fill);
        QCOMPARE(pill.pillOpacity(), opacity);
        QCOMPARE(pill.toolTip(), help);
        QVERIFY(!pill.text().contains(QStringLiteral("Boom")));
        // The pill is not on screen and the real pointer is elsewhere, so entering and leaving are
        // sent to it as events.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&pill, &enter);
        QCOMPARE(pill.backgroundColor(), hoverFill);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&pill, &leave);
        QCOMPARE(pill.backgroundColor(), fill);
        // The pill calls the same callback in each phase and does not itself choose between start,
        // stop and cancel.
        pill.click();
        QCOMPARE(toggles, 1);
    }

    void heroPulsesOnlyWhileShown() {
        ShortcutHeroPill pill({}, [] { return kNow; });
        QVERIFY(!pill.isPulsing());
        pill.show();
        QVERIFY(pill.isPulsing());
        pill.hide();
        QVERIFY(!pill.isPulsing());
        // The pulse follows the clock: 1.6 s after the reference it starts again.
        const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), kUtc);
        QCOMPARE(PulseDot::progress(reference), 0.0);
        // 400 ms of a 1600 ms cycle is a quarter. At the full 1600 ms the value is 0 again and
        // never reaches 1 there.
        QCOMPARE(PulseDot::progress(reference.addMSecs(400)), 0.25);
        QCOMPARE(PulseDot::progress(reference.addMSecs(1600)), 0.0);
        // A single narrow character gets a cap of 26 by 18; longer names make the cap wider.
        QCOMPARE(KbdKey::size(QStringLiteral(".")), QSizeF(26, 18));
        QVERIFY(KbdKey::size(QStringLiteral("Space")).width() > 26);
    }

    // --- summary ---

    void formatDuration_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << "—";
        // Seconds are rounded to whole ones first, so 0.49 becomes 0 and shows a dash, while 0.5
        // becomes 1.
        QTest::newRow("0.49") << 0.49 << "—";
        QTest::newRow("0.5") << 0.5 << "1s";
        QTest::newRow("59.4") << 59.4 << "59s";
        // Rounded to 60 before it is split into minutes and seconds, so the text never reads
        // "60s".
        QTest::newRow("59.5") << 59.5 << "1m 0s";
        QTest::newRow("600") << 600.0 << "10m 0s";
        QTest::newRow("3599") << 3599.0 << "59m 59s";
        QTest::newRow("3600") << 3600.0 << "1h 0m";
        // From an hour on the seconds are dropped and not rounded: 3659 s is 1 h 0 min 59 s and
        // stays at "1h 0m". Hours are not turned into days either, as 90000 s shows with 25h.
        QTest::newRow("3659") << 3659.0 << "1h 0m";
        QTest::newRow("7199") << 7199.0 << "1h 59m";
        QTest::newRow("90000") << 90000.0 << "25h 0m";
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "—";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "—";
    }
    void formatDuration() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(SummaryCard::formatDuration(seconds), text);
    }

    void summaryFigures_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("spoken");
        QTest::addColumn<int>("apps");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<int>("chips");
        QTest::addColumn<QString>("overflow");
        QTest::newRow("no apps, under a page")
            << qint64(200) << 0.0 << 0
            << QStringList{"200 words|", "5m 0s saved|at 40 WPM avg", "0 words delivered|"} << 0
            << "";
        // Time saved is the typing time less the speaking time. 400 words at 40 words a minute
        // take 600 s; less the 30 s spoken, that leaves 570 s, or 9m 30s. Without speech, as
        // above, 200 words save the full 5 minutes.
        QTest::newRow("400 words, 30 s, one app")
            << qint64(400) << 30.0 << 1
            << QStringList{"400 words|≈ 1 page of a book", "9m 30s saved|at 40 WPM avg",
                           "100 words delivered|across 1 apps"}
            << 1 << "";
        // Typing would have taken 600 s and speaking took 700 s. The result is -100 s, which shows
        // as a dash and not as a negative time.
        QTest::newRow("negative saving, four apps")
            << qint64(400) << 700.0 << 4
            << QStringList{"400 words|≈ 1 page of a book", "— saved|at 40 WPM avg",
                           "1,000 words delivered|across 4 apps"}
            << 4 << "";
        // 12345 words at 40 a minute are 18,517.5 s, or 5h 8m. Four chips is the most the card
        // shows; the fifth app is in the overflow text, but its words still count in the total:
        // 100 + 200 + 300 + 400 + 500 = 1,500.
        QTest::newRow("five apps")
            << qint64(12345) << 0.0 << 5
            << QStringList{"12,345 words|≈ 49 pages of a book", "5h 8m saved|at 40 WPM avg",
                           "1,500 words delivered|across 5 apps"}
            << 4 << "+ 1 more →";
    }
    void summaryFigures() {
        QFETCH(qint64, words);
        QFETCH(double, spoken);
        QFETCH(int, apps);
        QFETCH(QStringList, tiles);
        QFETCH(int, chips);
        QFETCH(QString, overflow);
        QTemporaryDir dir;
        AppIconCache icons(dir.path());
        SummaryCard card(
            icons, [] {}, [](bool) {});
        QList<AppUsage> top;
        for (int app = 0; app < apps; ++app)
            top << AppUsage{QStringLiteral("app%1").arg(app), QStringLiteral("App %1").arg(app),
                            100 * (app + 1)};
        card.setFigures({words, spoken, 40}, top, QStringLiteral("all time"));
        QStringList shown;
        for (const StatTile* tile : card.tiles())
            shown << tile->number() + QLatin1Char(' ') + tile->unit() + QLatin1Char('|') +
                         tile->note().value_or(QString());
        QCOMPARE(shown.size(), 3);
        // Both sides are simplified, so that only the words count and not the spaces left over
        // where a tile has no unit or note.
        for (int tile = 0; tile < 3; ++tile)
            QCOMPARE(shown[tile].simplified(), tiles[tile].simplified());
        QCOMPARE(card.chips().size(), chips);
        QCOMPARE(card.overflowText(), overflow);
        // Shown only for the next check: isVisible() is false for any child as long as its window
        // is not on screen.
        card.show();
        QCOMPARE(card.destinationsOpener()->isVisible(), apps > 0);
    }

    void summaryClicksAndCollapse() {
        QTemporaryDir dir;
        AppIconCache icons(dir.path());
        int opened = 0;
        bool collapsed = false;
        SummaryCard card(
            icons, [&opened] { ++opened; }, [&collapsed](bool c) { collapsed = c; });
        card.setFigures({300, 10, 40}, {{"a", "App", 300}}, QStringLiteral("all time"));
        card.resize(700, card.sizeHint().height());
        card.show();
        // Title, tiles and destinations all lead to the same callback, so three clicks give a
        // count of three.
        QTest::mouseClick(card.titleOpener(), Qt::LeftButton);
        QTest::mouseClick(card.tilesOpener(), Qt::LeftButton, {},
                          card.tilesOpener()->rect().center());
        QTest::mouseClick(card.destinationsOpener(), Qt::LeftButton, {},
                          card.destinationsOpener()->rect().center());
        QCOMPARE(opened, 3);
        // The control lies on the same card, but a click on it must not also count as opening the
        // statistics.
        QTest::mouseClick(card.collapseControl(), Qt::LeftButton);
        QCOMPARE(opened, 3);
        QVERIFY(collapsed);
        // The callback above was told the state the user wants; here the test sets it on the card,
        // as the home would from its stored preference.
        card.setCollapsed(true);
        QCOMPARE(card.collapseControl()->text(), QStringLiteral("Show"));
        QVERIFY(!card.tilesOpener()->isVisible());
    }

    void fallbackLetters() {
        QCOMPARE(AppIconView::fallbackLetter(QStringLiteral("notes")), QStringLiteral("n"));
        QCOMPARE(AppIconView::fallbackLetter(QString()), QStringLiteral("?"));
        QCOMPARE(AppIconView::fallbackLetter(QStringLiteral("Éa")), QStringLiteral("É"));
        // This emoji is one visible character made of three code points, five UTF-16 units in all.
        // Taking only the first unit would give half a surrogate pair.
        QCOMPARE(AppIconView::fallbackLetter(QStringLiteral("👩‍💻 Dev")),
                 QStringLiteral("👩‍💻"));
        QCOMPARE(DestinationChip::wordsText(12345), QStringLiteral("12,345"));
    }

    // --- the banner ---

    void bannerRows_data() {
        // Passed as a number because the enum has no metatype declared in this test; bannerRows()
        // turns it back.
        QTest::addColumn<int>("microphone");
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<QStringList>("rows");
        using Status = MicrophonePermission::Status;
        QTest::newRow("both") << int(Status::authorized) << true << QStringList{};
        QTest::newRow("mic not asked") << int(Status::notDetermined) << true
                                       << QStringList{PermissionsBanner::Texts::micNeededTitle};
        // The microphone row has two titles, one for a permission not asked for yet and one for a
        // refusal. It comes before the row about the keyboard when both are missing.
        QTest::newRow("mic denied, no X11")
            << int(Status::denied) << false
            << QStringList{PermissionsBanner::Texts::micOffTitle,
                           PermissionsBanner::Texts::accessibilityTitle};
    }
    void bannerRows() {
        QFETCH(int, microphone);
        QFETCH(bool, trusted);
        QFETCH(QStringList, rows);
        FakeMicrophonePermission permission;
        permission.current = MicrophonePermission::Status(microphone);
        FakeKeySynthesizer keys;
        keys.available = trusted;
        PermissionsBanner banner(permission, keys, [] { return true; });
        QStringList shown;
        for (const PermissionBannerRow* row : banner.rows())
            shown << row->texts().title;
        QCOMPARE(shown, rows);
        // The banner hides itself when it has no rows, so its visibility must agree with the list.
        QCOMPARE(banner.isVisibleTo(nullptr), !rows.isEmpty());
    }

    void bannerAsksAndRereads() {
        FakeMicrophonePermission permission;
        permission.answer = MicrophonePermission::Status::authorized;
        FakeKeySynthesizer keys;
        PermissionsBanner banner(permission, keys, [] { return true; });
        QCOMPARE(banner.rows().size(), 1);
        // The button of the row makes the request. The fake grants it, and the row must be gone
        // without the banner being made again.
        banner.rows().first()->findChild<QAbstractButton*>()->click();
        QCOMPARE(permission.requests, 1);
        QVERIFY(banner.rows().isEmpty());
        // Read again on focus even with both granted: a lost microphone shows.
        permission.answer = MicrophonePermission::Status::denied;
        keys.available = false;
        // reread() is a coroutine, so it is run to its end before the rows are looked at.
        QCoro::waitFor(banner.reread());
        QCOMPARE(banner.rows().size(), 2);
        QCOMPARE(banner.rows().first()->texts().actionLabel,
                 PermissionsBanner::Texts::micOffAction);
    }

    // --- the page ---

    void emptyHome() {
        HomeBed bed;
        TranscriptsHome& home = bed.open();
        QVERIFY(home.emptyCard()->isVisible());
        QCOMPARE(home.emptyCard()->hintText(),
                 QStringLiteral("Press Ctrl+. anywhere on your computer to start dictating. Your "
                                "transcripts will appear here."));
        QVERIFY(!home.summary()->isVisible());
        QVERIFY(!home.banner()->isVisible());
        QCOMPARE(home.sectionHeader()->badge()->text(), QStringLiteral("0 total"));
        // Nothing is stored in the new preferences, so the pill and the hint above both name the
        // default shortcut.
        QCOMPARE(home.heroPill()->caps(), (QStringList{"Ctrl", "."}));
        QTest::mouseClick(home.emptyCard()->findChild<QAbstractButton*>(), Qt::LeftButton);
        QCOMPARE(bed.imports, 1);
        // A shortcut chosen in the settings shows at once.
        bed.shortcuts->setShortcut(HotkeyName::toggleRecording(), Qt::CTRL | Qt::ALT | Qt::Key_R);
        QCOMPARE(home.heroPill()->caps(), (QStringList{"Ctrl", "Alt", "R"}));
        QVERIFY(home.emptyCard()->hintText().startsWith(QStringLiteral("Press Ctrl+Alt+R any")));
    }

    void filterLeavingNothingShowsTheEmptyCardUnderTheHeader() {
        HomeBed bed({said(kNow.addSecs(-30), QStringLiteral("a short one"))});
        TranscriptsHome& home = bed.open(760);
        QVERIFY(!home.emptyCard()->isVisible());
        QVERIFY(home.summary()->isVisible());
        // The only recording lasts 12 s and has no online flag, so neither the long nor the
        // offline filter keeps it.
        home.sectionHeader()->chips().last()->click();
        bed.settle();
        QVERIFY(home.emptyCard()->isVisible());
        // The badge counts all recordings, not those the filter leaves.
        QCOMPARE(home.sectionHeader()->badge()->text(), QStringLiteral("1 total"));
        QVERIFY(home.sectionHeader()->chips().last()->isActive());
        // At the narrowest window the badge and all four chips stay whole.
        QVERIFY(home.sectionHeader()->badge()->width() >=
                home.sectionHeader()->badge()->sizeHint().width());
        for (const FilterChip* chip : home.sectionHeader()->chips())
            QVERIFY(chip->width() >= chip->sizeHint().width());
    }

    void rowClicks() {
        const StoredRecording said1 = said(kNow.addSecs(-30), QStringLiteral("copy me exactly "));
        HomeBed bed({said1});
        TranscriptsHome& home = bed.open();
        const TranscriptRowLayout layout = bed.layoutOf(said1.id);

        // Just right of the time column is a gap, which belongs to the card, so the click opens
        // the recording and starts no action.
        bed.clickRow(said1.id, QPointF(layout.time.right() + 8, layout.card.center().y()));
        QCOMPARE(bed.opened, QList<QUuid>{said1.id});
        QVERIFY(bed.acts.isEmpty());

        bed.clickRow(said1.id, layout.copy->center());
        QCOMPARE(bed.acts.size(), 1);
        QCOMPARE(bed.acts[0].first.kind, TranscriptRowAction::Kind::copyTranscript);
        // The blank at the end must survive: the action carries the transcript itself, not the
        // text drawn in the row.
        QCOMPARE(bed.acts[0].first.text, QStringLiteral("copy me exactly "));
        QVERIFY(home.copyStates().justCopied(said1.id));
        // A second tap starts the 1.6 s again. The taps are at 0 and 1000 ms; at 2000 ms the mark
        // is still there, though the first tap's would have ended at 1600, and it goes at 2600.
        bed.timers.advance(std::chrono::milliseconds(1000));
        bed.clickRow(said1.id, layout.copy->center());
        bed.timers.advance(std::chrono::milliseconds(1000));
        QVERIFY(home.copyStates().justCopied(said1.id)); // 1.6 s after the last tap
        bed.timers.advance(std::chrono::milliseconds(600));
        QVERIFY(!home.copyStates().justCopied(said1.id));

        bed.clickRow(said1.id, layout.remove.center());
        QCOMPARE(bed.acts.last().first.kind, TranscriptRowAction::Kind::deleteRecording);
        // The click returns while the menu is still open, so the test can look at its entries and
        // trigger one itself.
        bed.clickRow(said1.id, layout.more.center());
        QVERIFY(home.moreMenu());
        // The fixture's audio files do not exist: the store dropped their names.
        QCOMPARE(home.moreMenu()->actions().size(), 4);
        home.moreMenu()->actions().at(0)->trigger();
        QCOMPARE(bed.acts.last().first.kind, TranscriptRowAction::Kind::viewTranscript);
        QCOMPARE(bed.opened.size(), 1); // the buttons never open the row
    }

    void dayHeaderToggles() {
        const StoredRecording today = said(kNow.addSecs(-30), QStringLiteral("today"));
        HomeBed bed({today});
        TranscriptsHome& home = bed.open();
        TranscriptListModel& model = home.model();
        const QModelIndex header = model.index(model.rowOfDay(kNow.date()));
        // One point serves for both clicks, because the header is above the rows it hides and does
        // not move when they go.
        const QPoint at = home.delegate().contentRect(header).center().toPoint();
        QTest::mouseClick(home.list()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(model.rowOf(today.id), -1);
        QTest::mouseClick(home.list()->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(model.rowOf(today.id) > 0);
        QVERIFY(bed.opened.isEmpty());
    }

    void collapseIsKeptAcrossRebuildsAndWindows() {
        HomeBed bed({said(kNow.addSecs(-30), QStringLiteral("one two three"))});
        TranscriptsHome& home = bed.open();
        QVERIFY(!home.summary()->isCollapsed());
        // Kept to prove afterwards that the card really became smaller and not only changed its
        // state.
        const int expanded = home.summary()->height();
        QTest::mouseClick(home.summary()->collapseControl(), Qt::LeftButton);
        QVERIFY(home.summary()->isCollapsed());
        // The card shrinks over the animation, and the list follows it.
        QTRY_COMPARE(home.summary()->height(), home.summary()->sizeHint().height());
        QVERIFY(home.summary()->height() < expanded);
        // The top item of the list holds the card as a widget, so the space given to that row has
        // to shrink with it, or a gap would stay above the days.
        QCOMPARE(home.list()->visualRect(home.model().index(0)).height(),
                 home.list()->indexWidget(home.model().index(0))->height());
        // A new word count renews the figures in the summary, which must not open the card again.
        bed.store->update(bed.store->recordings().first().id,
                          RecordingStatus::succeeded(QStringLiteral("one two three four")));
        QVERIFY(home.summary()->isCollapsed());
        QCOMPARE(bed.defaults->boolValue(TranscriptsHome::summaryCollapsedKey), true);
        // A second home over the same preferences takes the place of the first; it must read the
        // stored choice when it is built.
        TranscriptsHome& again = bed.open();
        QVERIFY(again.summary()->isCollapsed());
    }

    void summaryFollowsTheWords() {
        // A failed recording has no words to sum up, so the summary stays away until the same
        // recording succeeds with its first word.
        HomeBed bed({recording(kNow.addSecs(-30), RecordingStatus::failed("x"))});
        TranscriptsHome& home = bed.open();
        QVERIFY(!home.summary()->isVisible());
        bed.store->update(bed.store->recordings().first().id,
                          RecordingStatus::succeeded(QStringLiteral("word")));
        QVERIFY(home.summary()->isVisible());
        QCOMPARE(home.summary()->tiles().first()->number(), QStringLiteral("1"));
    }

    void setAsideIndexIsToldOnce() {
        // Made before the bed, so that the folder outlives the store that is put into the bed
        // further down.
        QTemporaryDir data;
        const QString folder = data.path() + QStringLiteral("/users/u1/recordings");
        QDir().mkpath(folder);
        QFile index(folder + QStringLiteral("/index.json"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // Not valid JSON, in the place where the store looks for this user's index, so the store
        // has to set the file aside.
        index.write("{ not json");
        index.close();
        HomeBed bed;
        // The bed has already made a store over its own folder. It is replaced by one over the
        // broken index, and the state has to be made again too, since it was built over the store
        // before.
        bed.store = std::make_unique<RecordingsStore>(data.path());
        bed.store->switchUser(QStringLiteral("u1"));
        QVERIFY(bed.store->setAsideFile());
        // Read before the home opens: once the notice has taken over the name, the store no longer
        // gives it, as the check further down shows.
        const QString kept = *bed.store->setAsideFile();
        bed.state = std::make_unique<TranscriptsViewState>(
            TranscriptsViewState::Services{
                .store = *bed.store,
                .retryStored = {},
                .importFile = {},
                .openUrl = {},
                .showItem = {},
            },
            std::nullopt, 0, 0);
        TranscriptsHome& home = bed.open();
        QVERIFY(home.setAsideNotice()->isVisible());
        QVERIFY(home.setAsideNotice()->text().contains(QDir::toNativeSeparators(kept)));
        QCOMPARE(bed.store->setAsideFile(), std::nullopt);
        QVERIFY(home.emptyCard()->isVisible());
    }

    void topRowStaysInPlaceWhenTheListChanges() {
        QList<StoredRecording> many;
        for (int minute = 0; minute < 40; ++minute)
            many << said(kNow.addSecs(-60 * (minute + 1)), QStringLiteral("row %1").arg(minute));
        HomeBed bed(many);
        TranscriptsHome& home = bed.open();
        TranscriptListModel& model = home.model();
        // From the middle of the list, so that there are rows on both sides and the view can
        // really scroll it to the top.
        const QUuid anchor = many[20].id;
        home.list()->scrollTo(model.index(model.rowOf(anchor)), QAbstractItemView::PositionAtTop);
        bed.settle();
        const int before = home.list()->visualRect(model.index(model.rowOf(anchor))).top();
        // A new recording arrives at the top of the day.
        const QString audio = bed.dataPath() + QStringLiteral("/new.wav");
        QFile file(audio);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("RIFF");
        file.close();
        QVERIFY(bed.store->ingest(audio, RecordingSource::recorded, 1.0, true));
        bed.settle();
        // The same row must stand at the same height as before, so the view has to scroll by as
        // much as was added above it.
        QCOMPARE(home.list()->visualRect(model.index(model.rowOf(anchor))).top(), before);
    }
};

QTEST_MAIN(TestTranscriptsHome)
#include "tst_TranscriptsHome.moc"

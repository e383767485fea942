/*
 * Checks the figures computed from a list of recordings: totals, daily and hourly counts, heatmap,
 * streaks, best day, rankings of apps and languages, and a calendar that turns moments into local
 * days and hours. Recordings are built in Berlin time and the page figures are computed for one
 * fixed moment, so the results do not hang on the machine's clock or zone. A shared list holds
 * ties, a clock change, a failure and wordless recordings, each placed to alter some expected
 * number. The running totals need a set order of calls: begin a count, apply the changes, then
 * hand in the result.
 */
#include "stores/DayCalendar.h"
#include "stores/LanguageUsage.h"
#include "stores/TextAnalysis.h"
#include "stores/TranscriptStatistics.h"
#include "stores/TranscriptTotals.h"

#include <QRandomGenerator>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

// Must stay above kNow, which is built from it: constants in one source file are initialised in
// the order of their definitions.
const QTimeZone kBerlin("Europe/Berlin");

// Joins with single blanks, so the text has exactly the given number of words; 0 gives an empty
// text.
QString wordsText(int words) {
    QStringList list;
    for (int i = 0; i < words; ++i)
        list << QStringLiteral("word");
    return list.join(QLatin1Char(' '));
}

// A succeeded recording made at a wall-clock time in Berlin.
StoredRecording said(QDate day, QTime time, int words) {
    StoredRecording recording;
    // A fresh id on each call keeps recordings distinct, even those with equal contents. The
    // removal in totalsCountedElsewhere picks its record by this id.
    recording.id = QUuid::createUuid();
    // Kept in UTC, so the statistics have to convert back to the zone they are given: 00:30 on 31
    // March in Berlin is 23:30 UTC on 30 March.
    recording.createdAt = QDateTime(day, time, kBerlin).toUTC();
    recording.status = RecordingStatus::succeeded(wordsText(words));
    return recording;
}

// Works on a copy and returns it. All four fields are overwritten, so a call without a duration
// clears one set earlier instead of keeping it.
StoredRecording with(StoredRecording recording, std::optional<DeliveryDestination> destination,
                     std::optional<QString> language, std::optional<bool> online,
                     std::optional<double> duration = std::nullopt) {
    recording.deliveredTo = std::move(destination);
    recording.language = std::move(language);
    recording.wasOnline = online;
    recording.duration = duration;
    return recording;
}

// The first two share an id and differ in name. Words must be added up by id, and the name shown
// is that of the newest recording with words.
const DeliveryDestination kAlpha{"alpha.desktop", "Alpha"};
const DeliveryDestination kAlphaRenamed{"alpha.desktop", "Alpha New"};
const DeliveryDestination kBeta{"beta.desktop", "Beta"};

// Now: Wednesday 3 April 2024, 10:00 in Berlin. Summer time began on Sunday 31 March.
const QDateTime kNow(QDate(2024, 4, 3), QTime(10, 0), kBerlin);

// Newest first, as the store keeps them.
QList<StoredRecording> fixture() {
    // The failure carries 40 words in its payload and lies within the 30 days. A sum that ignored
    // the status would give 82 instead of 42 for that period.
    StoredRecording failed = said(QDate(2024, 3, 24), QTime(12, 0), 4);
    failed.status = RecordingStatus::failed(wordsText(40));
    return {
        with(said(QDate(2024, 4, 3), QTime(9, 0), 11), kAlphaRenamed, QString(), std::nullopt, 30),
        with(said(QDate(2024, 4, 3), QTime(0, 0), 1), std::nullopt, std::nullopt, std::nullopt),
        with(said(QDate(2024, 4, 2), QTime(23, 59, 59), 2), std::nullopt, std::nullopt, true),
        with(said(QDate(2024, 3, 31), QTime(3, 30), 7), kBeta, "hi", false, 20),
        with(said(QDate(2024, 3, 31), QTime(0, 30), 5), kAlpha, "en", false, 10.5),
        with(said(QDate(2024, 3, 30), QTime(23, 30), 3), std::nullopt, "en", true),
        failed,
        with(said(QDate(2024, 3, 14), QTime(12, 0), 13), kBeta, "de", true),
        said(QDate(2024, 3, 12), QTime(8, 0), 0),
        said(QDate(2024, 3, 11), QTime(8, 0), 0),
        said(QDate(2024, 3, 10), QTime(8, 0), 0),
        said(QDate(2024, 2, 3), QTime(12, 0), 19),
        said(QDate(2023, 12, 25), QTime(12, 0), 17),
    };
}

QDateTime dayStart(QDate day) {
    return day.startOfDay(kBerlin);
}

} // namespace

class TestTranscriptStatistics : public QObject {
    Q_OBJECT
private slots:
    // The words add up from the newest day back: 29 in 7 days, then 13 more make 42, 19 more make
    // 61 and 17 more make 78. The average divides by days that have words, rounding down: 29 over
    // 4 days gives 7. The wordless days of 10 to 12 March do not count as active, or the 30 days
    // would divide by 8 instead of 5.
    void periodFigures_data() {
        QTest::addColumn<StatsRangePeriod>("period");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<qint64>("average");
        QTest::newRow("7 days") << StatsRangePeriod::sevenDays << QDate(2024, 3, 28) << 7
                                << qint64(29) << 60.5 << qint64(29 / 4);
        QTest::newRow("30 days") << StatsRangePeriod::thirtyDays << QDate(2024, 3, 5) << 30
                                 << qint64(42) << 60.5 << qint64(42 / 5);
        QTest::newRow("90 days") << StatsRangePeriod::ninetyDays << QDate(2024, 1, 5) << 90
                                 << qint64(61) << 60.5 << qint64(61 / 6);
        QTest::newRow("all time") << StatsRangePeriod::allTime << QDate(2023, 12, 25) << 101
                                  << qint64(78) << 60.5 << qint64(78 / 7);
    }
    void periodFigures() {
        QFETCH(StatsRangePeriod, period);
        QFETCH(QDate, firstDay);
        QFETCH(int, days);
        QFETCH(qint64, words);
        QFETCH(double, seconds);
        QFETCH(qint64, average);
        const StatsPageData data =
            TranscriptStatistics::statsPageData(fixture(), period, kNow, kBerlin);
        QCOMPARE(data.period, period);
        QCOMPARE(data.range.lowerBound, dayStart(firstDay));
        // The upper bound is the start of the last day, not its end, so today's recordings lie
        // after it and still count.
        QCOMPARE(data.range.upperBound, dayStart(QDate(2024, 4, 3)));
        // A failed QCOMPARE leaves the method, so the loop below cannot index past the end of a
        // list that is too short.
        QCOMPARE(data.daily.size(), days);
        for (int i = 0; i < days; ++i)
            QCOMPARE(data.daily.at(i).date, dayStart(firstDay.addDays(i)));
        QCOMPARE(data.summary, (TranscriptStats{words, seconds, 40}));
        QCOMPARE(data.averagePerActiveDay, average);
        qint64 daily = 0;
        for (const DailyWordCount& day : data.daily)
            daily += day.words;
        QCOMPARE(daily, words);

        // Independent of the period.
        QCOMPARE(data.currentStreak, 2);
        // The longest streak is 10 to 12 March, whose recordings have no words. It is expected for
        // the 7 days too, although those days lie outside that period.
        QCOMPARE(data.longestStreak, 3);
        // Index 83 is today and each lower index is one day earlier, so 3 February, 60 days ago,
        // is at 23. The levels fit words times 5 over the busiest day's words, rounded up: 12 * 5
        // / 19 is 3.2 and gives 4, while 2 * 5 / 19 is 0.5 and gives 1. Days without words stay at
        // 0.
        std::array<int, kHeatmapDays> heatmap{};
        heatmap[83] = 4; // 12 words on 3 April
        heatmap[82] = 1; // 2 on 2 April
        heatmap[80] = 4; // 12 on 31 March
        heatmap[79] = 1; // 3 on 30 March
        heatmap[63] = 4; // 13 on 14 March
        heatmap[23] = 5; // 19 on 3 February, the busiest
        QCOMPARE(data.heatmap, heatmap);
    }

    void sevenDaysAcrossMidnightAndTheClockChange() {
        const StatsPageData data = TranscriptStatistics::statsPageData(
            fixture(), StatsRangePeriod::sevenDays, kNow, kBerlin);
        // 30 March 23:30 and 31 March 00:30 fall on their own local days, not on UTC's.
        QCOMPARE(data.daily.at(2).words, 3);
        QCOMPARE(data.daily.at(3).words, 12);
        QCOMPARE(data.daily.at(3).recordingSeconds, 30.5);
        QCOMPARE(data.daily.at(5).words, 2);
        QCOMPARE(data.daily.at(6).words, 12);
        // 31 March lasts 23 hours; the next day still starts at local midnight.
        QCOMPARE(data.daily.at(3).date.secsTo(data.daily.at(4).date), 23 * 3600);

        // Hours are local and added up over the days of the period: hour 23 joins 30 March and 2
        // April, hour 0 joins 31 March and 3 April.
        std::array<qint64, 24> hourly{};
        hourly[23] = 3 + 2;
        hourly[0] = 5 + 1;
        hourly[3] = 7;
        hourly[9] = 11;
        QCOMPARE(data.hourly, hourly);

        // Alpha has 11 + 5 words under two names and takes the newer one. The 6 words of
        // recordings without a destination appear under no app.
        QCOMPARE(data.topApps, (QList<AppUsage>{{"alpha.desktop", "Alpha New", 16},
                                                {"beta.desktop", "Beta", 7}}));
        // The 11 words whose language is an empty string are left out just like those with no
        // language at all. The German recording lies before the period.
        QCOMPARE(data.languages, (QList<LanguageUsage>{{"en", "English", 8}, {"hi", "Hindi", 7}}));
        // Counts recordings, not words, in the order online, offline, unknown.
        QCOMPARE(data.engines, (EngineSplit{2, 2, 2}));

        QVERIFY(data.bestDay);
        QCOMPARE(data.bestDay->date, dayStart(QDate(2024, 3, 31))); // older of two 12-word days
        QCOMPARE(data.bestDay->words, 12);
        QCOMPARE(data.bestDay->topAppName, QStringLiteral("Beta"));
        // The best window is two hours long. Hour 3 holds 7 words and hour 0 holds 5, so the
        // windows starting at 2 and at 3 tie with 7 words, and the earlier one wins.
        QCOMPARE(data.bestDay->hourWindow, QStringLiteral("2 AM–4 AM"));
    }

    void allTimeBestDayWithoutDestination() {
        const StatsPageData data = TranscriptStatistics::statsPageData(
            fixture(), StatsRangePeriod::allTime, kNow, kBerlin);
        QVERIFY(data.bestDay);
        QCOMPARE(data.bestDay->date, dayStart(QDate(2024, 2, 3)));
        QCOMPARE(data.bestDay->topAppName, std::nullopt);
        QCOMPARE(data.bestDay->hourWindow, QStringLiteral("11 AM–1 PM"));
        QCOMPARE(data.languages.size(), 3);
        // The seven unknown ones include the three wordless successes but not the failure. The
        // percentage leaves the unknown out: 3 of 3 + 2 is 60.
        QCOMPARE(data.engines, (EngineSplit{3, 2, 7}));
        QCOMPARE(data.engines.onlinePct(), 60);
    }

    void emptyStore_data() {
        QTest::addColumn<StatsRangePeriod>("period");
        QTest::addColumn<int>("days");
        QTest::newRow("7 days") << StatsRangePeriod::sevenDays << 7;
        // With no earliest recording to start from, all time shrinks to today alone rather than to
        // an empty range.
        QTest::newRow("all time") << StatsRangePeriod::allTime << 1;
    }
    void emptyStore() {
        QFETCH(StatsRangePeriod, period);
        QFETCH(int, days);
        const StatsPageData data = TranscriptStatistics::statsPageData({}, period, kNow, kBerlin);
        QCOMPARE(data.daily.size(), days);
        QCOMPARE(data.range.upperBound, dayStart(QDate(2024, 4, 3)));
        for (const DailyWordCount& day : data.daily)
            QCOMPARE(day.words, 0);
        QCOMPARE(data.hourly, (std::array<qint64, 24>{}));
        QCOMPARE(data.heatmap, (std::array<int, kHeatmapDays>{}));
        QVERIFY(data.topApps.isEmpty() && data.languages.isEmpty());
        QCOMPARE(data.engines, EngineSplit{});
        QCOMPARE(data.currentStreak, 0);
        QCOMPARE(data.longestStreak, 0);
        QVERIFY(!data.bestDay);
        QCOMPARE(data.averagePerActiveDay, 0);
        QCOMPARE(data.summary, TranscriptStats{});
    }

    void allTimeStartsAtTheEarliestRecordingWhateverItsStatus() {
        StoredRecording failed = said(QDate(2024, 3, 24), QTime(12, 0), 3);
        failed.status = RecordingStatus::failed("Upload failed.");
        StatsPageData data =
            TranscriptStatistics::statsPageData({failed}, StatsRangePeriod::allTime, kNow, kBerlin);
        // 24 March to 3 April, both included, is 11 days: the failure sets the start of the range
        // though its words are not counted.
        QCOMPARE(data.daily.size(), 11);
        QCOMPARE(data.summary.totalWords, 0);

        // A clock set back: a recording dated after today leaves the range at today.
        const StoredRecording future = said(QDate(2024, 5, 1), QTime(12, 0), 3);
        data =
            TranscriptStatistics::statsPageData({future}, StatsRangePeriod::allTime, kNow, kBerlin);
        // The range must not start after it ends, so one day is left, and the words of the future
        // recording fall outside it.
        QCOMPARE(data.daily.size(), 1);
        QCOMPARE(data.summary.totalWords, 0);
    }

    void streaks_data() {
        QTest::addColumn<QList<int>>("daysAgo"); // succeeded recordings, words 1
        QTest::addColumn<qint64>("current");
        QTest::addColumn<qint64>("longest");
        QTest::newRow("today, yesterday, three days ago")
            << QList<int>{0, 1, 3} << qint64(2) << qint64(2);
        // The current streak has to include today; a run that ended yesterday already counts as 0.
        QTest::newRow("yesterday and before, not today")
            << QList<int>{1, 2} << qint64(0) << qint64(2);
        // The longest streak looks at the whole list, beyond both the chosen 7 days and the days
        // shown in the heatmap.
        QTest::newRow("only older than the heatmap")
            << QList<int>{100, 101, 102} << qint64(0) << qint64(3);
        QTest::newRow("today alone") << QList<int>{0} << qint64(1) << qint64(1);
        QTest::newRow("gaps") << QList<int>{0, 2, 3, 4, 6, 7} << qint64(1) << qint64(3);
        QTest::newRow("same day twice") << QList<int>{0, 0, 1} << qint64(2) << qint64(2);
    }
    void streaks() {
        QFETCH(QList<int>, daysAgo);
        QFETCH(qint64, current);
        QFETCH(qint64, longest);
        QList<StoredRecording> recordings;
        // The rows list the days in ascending order, which puts the newest recording first, as in
        // the fixture.
        for (int ago : daysAgo)
            recordings << said(kNow.date().addDays(-ago), QTime(8, 0), 1);
        const StatsPageData data = TranscriptStatistics::statsPageData(
            recordings, StatsRangePeriod::sevenDays, kNow, kBerlin);
        QCOMPARE(data.currentStreak, current);
        QCOMPARE(data.longestStreak, longest);
    }

    // A success without words keeps the streak alive and counts as unknown engine, yet leaves the
    // heatmap at 0, where only words give a level. A failure does not start a streak even when it
    // is today's.
    void streakCountsWordlessSuccessesButNotFailures() {
        StoredRecording failedToday = said(kNow.date(), QTime(8, 0), 3);
        failedToday.status = RecordingStatus::failed("x");
        StatsPageData data = TranscriptStatistics::statsPageData(
            {failedToday}, StatsRangePeriod::sevenDays, kNow, kBerlin);
        QCOMPARE(data.currentStreak, 0);
        data = TranscriptStatistics::statsPageData({said(kNow.date(), QTime(8, 0), 0)},
                                                   StatsRangePeriod::sevenDays, kNow, kBerlin);
        QCOMPARE(data.currentStreak, 1);
        QCOMPARE(data.longestStreak, 1);
        QCOMPARE(data.heatmap, (std::array<int, kHeatmapDays>{}));
        QCOMPARE(data.engines.unknown, 1);
    }

    void heatmapLevels() {
        // A busiest day of 7 words: 1..7 words give levels 1, 2, 3, 3, 4, 5, 5.
        QList<StoredRecording> recordings;
        // The day that lies n days back gets n words, so its level is found at index 83 - n. Today
        // has no recording and must stay 0.
        for (int words = 1; words <= 7; ++words)
            recordings << said(kNow.date().addDays(-words), QTime(12, 0), words);
        const StatsPageData data = TranscriptStatistics::statsPageData(
            recordings, StatsRangePeriod::sevenDays, kNow, kBerlin);
        const QList<int> expected{1, 2, 3, 3, 4, 5, 5};
        for (int words = 1; words <= 7; ++words)
            QCOMPARE(data.heatmap[static_cast<std::size_t>(83 - words)], expected.at(words - 1));
        QCOMPARE(data.heatmap[83], 0);
    }

    void bestDayWindow_data() {
        QTest::addColumn<QList<QTime>>("times");
        QTest::addColumn<QList<int>>("words");
        QTest::addColumn<QString>("window");
        // Hour 14 is the busiest single hour with 50 words, but the hours 9 and 10 together hold
        // 60, so the sum over the window decides.
        QTest::newRow("morning beats afternoon")
            << QList<QTime>{QTime(9, 10), QTime(10, 50), QTime(14, 0)} << QList<int>{30, 30, 50}
            << "9 AM–11 AM";
        QTest::newRow("late evening")
            << QList<QTime>{QTime(22, 30), QTime(23, 30)} << QList<int>{1, 1} << "10 PM–12 AM";
        // The windows from 9 PM and from 10 PM both hold the single word. The last possible one
        // ends at midnight, as the row above shows.
        QTest::newRow("earlier of equal windows")
            << QList<QTime>{QTime(22, 30)} << QList<int>{1} << "9 PM–11 PM";
    }
    void bestDayWindow() {
        QFETCH(QList<QTime>, times);
        QFETCH(QList<int>, words);
        QFETCH(QString, window);
        QList<StoredRecording> recordings;
        for (qsizetype i = 0; i < times.size(); ++i)
            recordings << said(QDate(2024, 4, 1), times.at(i), words.at(i));
        const StatsPageData data = TranscriptStatistics::statsPageData(
            recordings, StatsRangePeriod::sevenDays, kNow, kBerlin);
        QVERIFY(data.bestDay);
        QCOMPARE(data.bestDay->hourWindow, window);
        QCOMPARE(data.bestDay->topAppName, std::nullopt);
    }

    void formatHourRange_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "12 AM–2 AM";
        QTest::newRow("9") << 9 << "9 AM–11 AM";
        QTest::newRow("10") << 10 << "10 AM–12 PM";
        QTest::newRow("11") << 11 << "11 AM–1 PM";
        QTest::newRow("22") << 22 << "10 PM–12 AM";
    }
    void formatHourRange() {
        QFETCH(int, start);
        QFETCH(QString, text);
        // The end may be 24, which is written as 12 AM like hour 0, while 12 is written as 12 PM.
        QCOMPARE(TranscriptStatistics::formatHourRange(start, start + 2), text);
    }

    void lifetimeTotalsAndApps() {
        StoredRecording failed = said(QDate(2024, 1, 1), QTime(12, 0), 0);
        // Were failures counted, these 500 words would put Beta ahead of Alpha and the 99 seconds
        // would spoil the total of 12.
        failed.status = RecordingStatus::failed(wordsText(500));
        failed.duration = 99;
        failed.deliveredTo = kBeta;
        const QList<StoredRecording> recordings{
            with(said(QDate(2024, 1, 3), QTime(12, 0), 4), kAlphaRenamed, std::nullopt,
                 std::nullopt),
            with(said(QDate(2024, 1, 2), QTime(12, 0), 6), kAlpha, std::nullopt, std::nullopt, 12),
            with(said(QDate(2024, 1, 2), QTime(13, 0), 0), DeliveryDestination{"mute", "Mute"},
                 std::nullopt, std::nullopt),
            with(said(QDate(2024, 1, 2), QTime(14, 0), 5), kBeta, std::nullopt, std::nullopt),
            failed,
        };
        QCOMPARE(TranscriptStatistics::stats(recordings), (TranscriptStats{15, 12, 40}));
        // Alpha adds 4 and 6 words by id under its newer name. Mute got a recording without words
        // and is not listed at all.
        QCOMPARE(
            TranscriptStatistics::lifetimeTopApps(recordings, 5),
            (QList<AppUsage>{{"alpha.desktop", "Alpha New", 10}, {"beta.desktop", "Beta", 5}}));
        QCOMPARE(TranscriptStatistics::lifetimeTopApps(recordings, 1).size(), 1);
        QVERIFY(TranscriptStatistics::lifetimeTopApps(recordings, 0).isEmpty());
        QCOMPARE(TranscriptStatistics::stats({}), (TranscriptStats{0, 0, 40}));
    }

    // Totals counted on another thread are taken with the changes followed while they were
    // counted, and only while that count is still wanted: not after a newer one began, the list
    // was read anew, or the totals were counted on the spot.
    void totalsCountedElsewhere_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("taken");
        QTest::newRow("changes") << "changes" << true;
        QTest::newRow("a newer count") << "newer" << false;
        QTest::newRow("the list read anew") << "reset" << false;
        QTest::newRow("read on the spot") << "read" << false;
    }

    void totalsCountedElsewhere() {
        QFETCH(QString, meanwhile);
        QFETCH(bool, taken);
        // The counter does not look at the status, so leaving out the text of failures is up to
        // the code that calls it.
        const TranscriptTotals::WordCounter words = [](const StoredRecording& recording) {
            return TextAnalysis::wordCount(recording.status.payload());
        };
        RecordingList list(fixture());
        TranscriptTotals totals;
        // The ticket is drawn before the counting starts, so that changes made from here on can be
        // matched to this count. Here everything runs on one thread; the calls only follow the
        // order a second thread would cause.
        const quint64 ticket = totals.beginCount();
        TranscriptTotals::Counted counted = TranscriptTotals::countAll(list, words);
        if (meanwhile == "changes") {
            list.prepend(with(said(QDate(2024, 4, 3), QTime(9, 30), 9), kBeta, "en", true, 4));
            // Each change is applied after the list has been altered, so the list passed in
            // already shows the new state. What is no longer in it, the old record of an edit or
            // the removed ones, travels in the change itself.
            totals.apply(RecordingsChange::inserted(), list, words);
            // Must be a copy taken before the edit. After the insertion index 4 is the Beta
            // recording of 31 March, whose 7 words have to be taken off again when it turns into a
            // failure.
            const StoredRecording before = list.at(4);
            list.edit(4).status = RecordingStatus::failed(QStringLiteral("No network."));
            totals.apply(RecordingsChange::edited(4, before), list, words);
            // Removes the newest Alpha recording, so Alpha drops to 5 words and its name must fall
            // back from Alpha New to Alpha.
            const StoredRecording gone = list.at(1);
            list.removeIf([&gone](const StoredRecording& r) { return r.id == gone.id; });
            totals.apply(RecordingsChange::removedRecords({gone}), list, words);
        } else if (meanwhile == "newer") {
            // Drawing a second ticket outdates the first, so the result handed in below must be
            // ignored.
            totals.beginCount();
        } else if (meanwhile == "reset") {
            totals.apply(RecordingsChange::reset(), list, words);
        } else {
            // Reading the totals before the count is handed in makes them count the list at once,
            // and they hold the result from then on.
            QCOMPARE(totals.stats(list, words), TranscriptStatistics::stats(list, words));
        }
        totals.take(ticket, std::move(counted), words);
        // Read over no list: what the totals hold, or nothing when they still have to count.
        const RecordingList nothing;
        // An empty list tells the two cases apart: totals that are already held ignore it, while
        // totals that still have to count find nothing in it and give zeros.
        const bool known = taken || meanwhile == "read";
        QCOMPARE(totals.stats(nothing, words),
                 TranscriptStatistics::stats(known ? list : nothing, words));
        QCOMPARE(totals.topApps(5, nothing, words),
                 TranscriptStatistics::lifetimeTopApps(known ? list : nothing, 5, words));
    }

    // A duration no row or filter would count (an index written elsewhere) is left out of
    // every sum, so one bad record cannot turn the totals into nonsense.
    void unusableDurationsAreLeftOut() {
        const QList<StoredRecording> recordings{
            with(said(QDate(2024, 4, 3), QTime(9, 0), 1), std::nullopt, std::nullopt, std::nullopt,
                 12),
            with(said(QDate(2024, 4, 3), QTime(8, 0), 1), std::nullopt, std::nullopt, std::nullopt,
                 1e300),
            with(said(QDate(2024, 4, 2), QTime(8, 0), 1), std::nullopt, std::nullopt, std::nullopt,
                 std::numeric_limits<double>::infinity()),
            with(said(QDate(2024, 4, 2), QTime(7, 0), 1), std::nullopt, std::nullopt, std::nullopt,
                 std::numeric_limits<double>::quiet_NaN()),
            with(said(QDate(2024, 4, 1), QTime(8, 0), 1), std::nullopt, std::nullopt, std::nullopt,
                 3.5),
        };
        // Only 12 + 3.5 remain. Testing for finite values would not be enough, since 1e300 is
        // finite and would still swamp the sum.
        QCOMPARE(TranscriptStatistics::stats(recordings).totalRecordingSeconds, 15.5);
        const StatsPageData data = TranscriptStatistics::statsPageData(
            recordings, StatsRangePeriod::sevenDays, kNow, kBerlin);
        QCOMPARE(data.summary.totalRecordingSeconds, 15.5);
        // The daily sums need the same filter as the total. 2 April has nothing but unusable
        // durations and must come out as a finite number.
        for (const DailyWordCount& day : data.daily)
            QVERIFY(std::isfinite(day.recordingSeconds) && day.recordingSeconds <= 12);
    }

    void friendlyName_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("German") << "de"
                                << "German";
        // The lookup is exact about case, so DE is not found and is treated as an unknown code,
        // which comes back in capitals like xx.
        QTest::newRow("German in capitals") << "DE"
                                            << "DE";
        QTest::newRow("Indian") << "kok"
                                << "Konkani";
        QTest::newRow("Urdu is Indian") << "ur"
                                        << "Urdu";
        QTest::newRow("Belarusian, last") << "be"
                                          << "Belarusian";
        QTest::newRow("unknown") << "xx"
                                 << "XX";
        QTest::newRow("empty") << ""
                               << "";
    }
    void friendlyName() {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(LanguageUsage::friendlyName(code), name);
    }

    void makeRankedDropsEmptyLanguages() {
        QVERIFY(LanguageUsage::makeRanked({{"en", 0}}).isEmpty());
        // Counts of 0 or below are dropped. The tie at 2 is settled by code and not by name: de
        // comes before fr, although French sorts before German.
        QCOMPARE(
            LanguageUsage::makeRanked({{"fr", 2}, {"hi", 9}, {"de", 2}, {"es", -1}}),
            (QList<LanguageUsage>{{"hi", "Hindi", 9}, {"de", "German", 2}, {"fr", "French", 2}}));
    }

    void enginePercentages_data() {
        QTest::addColumn<EngineSplit>("split");
        QTest::addColumn<int>("online");
        QTest::addColumn<int>("offline");
        // 12.5 rounds to 13 and the offline share is the rest, 87. Rounding 87.5 by itself would
        // give 88 and a sum of 101.
        QTest::newRow("1 of 8: half rounds away") << EngineSplit{1, 7, 0} << 13 << 87;
        QTest::newRow("1 of 3") << EngineSplit{1, 2, 0} << 33 << 67;
        // With neither online nor offline recordings there is nothing to divide by, and both
        // shares are 0; offline must not become 100 as the rest.
        QTest::newRow("only unknown") << EngineSplit{0, 0, 4} << 0 << 0;
        QTest::newRow("all online") << EngineSplit{2, 0, 5} << 100 << 0;
    }
    void enginePercentages() {
        QFETCH(EngineSplit, split);
        QFETCH(int, online);
        QFETCH(int, offline);
        QCOMPARE(split.onlinePct(), online);
        QCOMPARE(split.offlinePct(), offline);
    }

    void periodRawValues() {
        QCOMPARE(allStatsRangePeriods().size(), 4);
        for (const StatsRangePeriod period : allStatsRangePeriods())
            QCOMPARE(statsRangePeriodFromRawValue(rawValue(period)), period);
        // The round trip above would still pass if both functions changed a spelling together, so
        // one value is pinned as a literal.
        QCOMPARE(rawValue(StatsRangePeriod::allTime), QStringLiteral("all"));
        QVERIFY(!statsRangePeriodFromRawValue(QStringLiteral("7D")));
    }

    void dayCalendarAgreesWithQtAcrossClockChanges_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("New York") << QByteArray("America/New_York");
        // The clocks here move by 30 minutes, so a calendar that assumes shifts of whole hours
        // would give wrong hours. Kolkata is half an hour off whole hours all year round.
        QTest::newRow("Lord Howe, half-hour shift") << QByteArray("Australia/Lord_Howe");
        QTest::newRow("Kolkata") << QByteArray("Asia/Kolkata");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    }
    void dayCalendarAgreesWithQtAcrossClockChanges() {
        QFETCH(QByteArray, zone);
        const QTimeZone timeZone(zone);
        const QDateTime from(QDate(2022, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC);
        const DayCalendar calendar(timeZone, from, to);
        // The fixed seed repeats the same moments in each run, so a failure can be reproduced.
        QRandomGenerator random(7);
        for (int i = 0; i < 5000; ++i) {
            // Outside the span too, which takes the slow path.
            const qint64 offset = random.bounded(qint64(-10) * 86400, from.secsTo(to) + 10 * 86400);
            const QDateTime moment = from.addSecs(offset);
            // Qt's own conversion is the reference for both the day and the hour, before, within
            // and after the span the calendar was built for.
            const QDateTime local = moment.toTimeZone(timeZone);
            QCOMPARE(calendar.dayOf(moment), local.date());
            QCOMPARE(calendar.hourOf(moment), local.time().hour());
        }
    }
};

// Needs no window system, only the core application object. The moc output is included below
// because the class with Q_OBJECT is declared in a source file.
QTEST_GUILESS_MAIN(TestTranscriptStatistics)
#include "tst_TranscriptStatistics.moc"

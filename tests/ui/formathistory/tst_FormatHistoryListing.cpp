/*
 * Checks how stored formatting runs become the history list: filtering, option menus, day groups,
 * rows, labels and selection. filtered takes the entries and yields pointers to them, which the
 * grouping, row and selection functions work on, so the entries must outlive the results. The
 * current moment and the time zone are passed in as arguments, and with a fixed moment the
 * expected texts do not depend on the day or place of the test run.
 */
#include "ui/formathistory/FormatHistoryFormatters.h"
#include "ui/formathistory/FormatHistoryListing.h"

#include <QLocale>
#include <QTest>

using namespace FormatHistoryListing;

namespace {

const QTimeZone utc = QTimeZone::utc();
// Thursday, 5 March 2026, 15:00 UTC.
const QDateTime now(QDate(2026, 3, 5), QTime(15, 0), Qt::UTC);

FormatHistoryEntry run(const QString& title, const QDateTime& at, const QString& result = {},
                       const QString& original = {}, const QString& app = {}) {
    // Each run gets its own random id, which the selection tests use to find it again.
    FormatHistoryEntry entry;
    entry.id = QUuid::createUuid();
    entry.createdAt = at;
    entry.formatTitle = title;
    entry.resultText = result;
    entry.originalText = original;
    // A null app means the run has no destination at all, while an empty but non-null one gives a
    // destination with an empty name. The option and filter tests need both cases.
    if (!app.isNull())
        entry.destination = DeliveryDestination{QStringLiteral("app.") + app, app};
    return entry;
}

// Turns a result into its titles, so that one comparison checks both which runs were kept and
// their order.
QStringList titles(const Runs& runs) {
    QStringList list;
    for (const FormatHistoryEntry* entry : runs)
        list << entry->formatTitle;
    return list;
}

// Store order, newest recorded first.
QList<FormatHistoryEntry> fixture() {
    // With now at 5 March 15:00, the runs lie at 5 March 14:00, 4 March 15:00, 26 February 15:00
    // and 26 February 14:59:59. The last two sit on either side of the 7-day limit.
    return {
        run("Polish", now.addSecs(-3600), "Hello World", "quick brown fox", "Notes"),
        run("Summary", now.addDays(-1), "foo  bar", "", "Slack"),
        run("Tidy", now.addDays(-7), "Exactly a week", ""),
        run("Shorten", now.addDays(-7).addSecs(-1), "Caf\u00e9 menu", "", ""),
    };
}

} // namespace

class TestFormatHistoryListing : public QObject {
    Q_OBJECT

private slots:
    // Runs before the other tests. The expected day names and the AM/PM clock are US English, so
    // the default locale is fixed here rather than taken from the system.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void filtersRuns_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("app");
        QTest::addColumn<FormatTimeFilter>("time");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{"Polish", "Summary", "Tidy", "Shorten"};
        const auto any = FormatTimeFilter::any;
        QTest::newRow("nothing set") << ""
                                     << ""
                                     << "" << any << all;
        // The term is trimmed before use, so one made of white space filters nothing.
        QTest::newRow("only white space") << " \n\t "
                                          << ""
                                          << "" << any << all;
        QTest::newRow("trimmed term") << "  hello  "
                                      << ""
                                      << "" << any << QStringList{"Polish"};
        // "brown" occurs just in the original text of Polish, so this covers both ignoring case
        // and searching the original text.
        QTest::newRow("capitals find lower case") << "BROWN"
                                                  << ""
                                                  << "" << any << QStringList{"Polish"};
        QTest::newRow("title searched") << "summ"
                                        << ""
                                        << "" << any << QStringList{"Summary"};
        // Summary holds two spaces between the words; a term with one space is not treated as
        // equal to it.
        QTest::newRow("inner spaces must match") << "foo bar"
                                                 << ""
                                                 << "" << any << QStringList{};
        QTest::newRow("inner spaces kept") << "foo  bar"
                                           << ""
                                           << "" << any << QStringList{"Summary"};
        QTest::newRow("accents not folded") << "cafe"
                                            << ""
                                            << "" << any << QStringList{};
        // Case is ignored beyond ASCII as well: the capital É finds é, although a plain e does
        // not.
        QTest::newRow("accented term") << "CAF\u00c9"
                                       << ""
                                       << "" << any << QStringList{"Shorten"};
        QTest::newRow("format exact") << ""
                                      << "Tidy"
                                      << "" << any << QStringList{"Tidy"};
        // Unlike the search term, the format must match the whole title, capitals included.
        QTest::newRow("format is not a search") << ""
                                                << "tidy"
                                                << "" << any << QStringList{};
        // Tidy has no destination to compare with the chosen app and is dropped rather than let
        // through.
        QTest::newRow("app drops runs without one") << ""
                                                    << ""
                                                    << "Notes" << any << QStringList{"Polish"};
        QTest::newRow("today") << ""
                               << ""
                               << "" << FormatTimeFilter::today << QStringList{"Polish"};
        // The start of the week is part of it: Tidy is exactly 7 days old and stays, while Shorten
        // is one second older and goes.
        QTest::newRow("week keeps exactly 7 days")
            << ""
            << ""
            << "" << FormatTimeFilter::week << QStringList{"Polish", "Summary", "Tidy"};
        // The term alone would also fit Summary through "foo" and Shorten through its title;
        // format and app leave just Polish.
        QTest::newRow("all at once") << "o"
                                     << "Polish"
                                     << "Notes" << FormatTimeFilter::week << QStringList{"Polish"};
    }
    void filtersRuns() {
        QFETCH(QString, query);
        QFETCH(QString, format);
        QFETCH(QString, app);
        QFETCH(FormatTimeFilter, time);
        QFETCH(QStringList, expected);
        const QList<FormatHistoryEntry> entries = fixture();
        QCOMPARE(titles(filtered(entries, {query, format, app, time}, now, utc)), expected);
    }

    void timeFiltersFollowTheCalendar_data() {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("createdAt");
        QTest::addColumn<FormatTimeFilter>("time");
        QTest::addColumn<bool>("kept");
        const auto at = [](int day, int h, int m, int s) {
            return QDateTime(QDate(2026, 3, day), QTime(h, m, s), Qt::UTC);
        };
        // Berlin moves to summer time on 29 March 2026: 7 calendar days before 31 March 12:00
        // (10:00 UTC) is 24 March 12:00 CET, 11:00 UTC, one hour short of 168 hours.
        QTest::newRow("week across DST, at the start")
            << "Europe/Berlin" << at(31, 10, 0, 0) << at(24, 11, 0, 0) << FormatTimeFilter::week
            << true;
        // 10:59:59 UTC is one second before the limit worked out above, so the pair of rows fixes
        // it to the second.
        QTest::newRow("week across DST, a second before")
            << "Europe/Berlin" << at(31, 10, 0, 0) << at(24, 10, 59, 59) << FormatTimeFilter::week
            << false;
        // The two moments are 40 minutes apart but fall on different days.
        QTest::newRow("today is not the last 24 hours")
            << "UTC" << at(5, 0, 30, 0) << at(4, 23, 50, 0) << FormatTimeFilter::today << false;
        // New York is 5 hours behind UTC on these dates, so now is 22:00 and the run 18:50, both
        // on 4 March, although UTC puts them on different days.
        QTest::newRow("today in the zone, yesterday in UTC")
            << "America/New_York" << at(5, 3, 0, 0) << at(4, 23, 50, 0) << FormatTimeFilter::today
            << true;
        // The run lies after now on the same day; today compares calendar days and sets no limit
        // at the current moment.
        QTest::newRow("later today still today")
            << "UTC" << at(5, 0, 30, 0) << at(5, 23, 0, 0) << FormatTimeFilter::today << true;
    }
    void timeFiltersFollowTheCalendar() {
        QFETCH(QString, zone);
        // Hides the file's fixed now inside this function, since each row brings its own.
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, createdAt);
        QFETCH(FormatTimeFilter, time);
        QFETCH(bool, kept);
        const QList<FormatHistoryEntry> entries{run("One", createdAt)};
        const QTimeZone tz(zone.toLatin1());
        // An id missing from the system's time zone data gives an invalid zone; stopping here
        // keeps that apart from a wrong filter result.
        QVERIFY(tz.isValid());
        QCOMPARE(filtered(entries, {{}, {}, {}, time}, now, tz).size(), kept ? 1 : 0);
    }

    void optionsComeFromTheWholeStore() {
        const QList<FormatHistoryEntry> entries{
            run("Zebra", now, {}, {}, "Slack"), run("apple", now), run("Zebra", now, {}, {}, ""),
            run("Zebra", now, {}, {}, "Notes"), run("", now, {}, {}, "Slack")};
        // Repeated titles appear once. The order follows character codes, which puts the capital Z
        // before the small a.
        QCOMPARE(formatOptions(entries), (QStringList{"", "Zebra", "apple"}));
        // The run "apple" has no destination and adds nothing, while the one with an empty app
        // name adds an empty option.
        QCOMPARE(appOptions(entries), (QStringList{"", "Notes", "Slack"}));
        QCOMPARE(formatOptions({}), QStringList{});
    }

    void pinnedRunsAreListedTwiceAndCountedOnce() {
        QList<FormatHistoryEntry> entries{run("Old pin", now.addDays(-2)), run("New", now),
                                          run("New pin", now.addSecs(-60))};
        entries[0].pinned = true;
        entries[2].pinned = true;
        // A default filter keeps the runs in store order; the sorting seen below is done by rows.
        const Runs runs = filtered(entries, {}, now, utc);
        // The count is taken from the filtered runs, not the rows: 3 runs here make 8 rows, of
        // which 5 show a run and 3 are headings.
        QCOMPARE(countText(runs.size()), QStringLiteral("3 results"));
        QStringList lines;
        // A row either points to a run or, with a null pointer, is a heading that carries a label.
        for (const Row& row : rows(runs, now, utc))
            lines << (row.run ? row.run->formatTitle : row.label);
        // Pinned runs come first, newest at the top, and show up again under their own day.
        // Headings are in capitals, unlike the text dayLabel returns.
        QCOMPARE(lines, (QStringList{"PINNED", "New pin", "Old pin", "TODAY", "New", "New pin",
                                     "TUESDAY, MAR 3", "Old pin"}));
    }

    void dayGroupsSortStably() {
        // Store order is not time order: a re-run keeps its place, imports may come late.
        const QDateTime noon(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);
        const QList<FormatHistoryEntry> entries{run("A", noon), run("B", now.addDays(-3)),
                                                run("C", noon.addSecs(3600)), run("D", noon)};
        // B lies between A and C in the store but on 2 March, so it forms the second group. In the
        // first, C at 13:00 leads, and A and D, both at 12:00, keep their store order; an unstable
        // sort could swap them.
        const QList<DayGroup> groups = dayGroups(filtered(entries, {}, now, utc), utc);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].day, QDate(2026, 3, 4));
        QCOMPARE(titles(groups[0].runs), (QStringList{"C", "A", "D"}));
        QCOMPARE(titles(groups[1].runs), QStringList{"B"});
    }

    void dayLabels_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("label");
        QTest::newRow("today") << QDate(2026, 3, 5) << "Today";
        QTest::newRow("yesterday") << QDate(2026, 3, 4) << "Yesterday";
        QTest::newRow("older") << QDate(2026, 3, 3) << "Tuesday, Mar 3";
        // The label carries no year, even for a day in another one.
        QTest::newRow("last year") << QDate(2025, 12, 25) << "Thursday, Dec 25";
    }
    void dayLabels() {
        QFETCH(QDate, day);
        QFETCH(QString, label);
        QCOMPARE(FormatHistoryFormatters::dayLabel(day, now, utc), label);
    }

    void clockTexts() {
        QCOMPARE(FormatHistoryFormatters::clock(now, utc), QStringLiteral("3:00 PM"));
        // India is 5:30 ahead of UTC, so 15:00 becomes 20:30; the half hour would expose an offset
        // rounded to whole hours.
        QCOMPARE(FormatHistoryFormatters::clock(now, QTimeZone("Asia/Kolkata")),
                 QStringLiteral("8:30 PM"));
        // 15 hours back and 5 minutes on gives 00:05, which the 12-hour clock shows as 12, not 0.
        QCOMPARE(FormatHistoryFormatters::clock(now.addSecs(-15 * 3600 + 5 * 60), utc),
                 QStringLiteral("12:05 AM"));
    }

    void selectionFallsBackAndReturns() {
        const QList<FormatHistoryEntry> entries = fixture();
        const QUuid shorten = entries[3].id;
        const Runs all = filtered(entries, {}, now, utc);
        const Runs week = filtered(entries, {{}, {}, {}, FormatTimeFilter::week}, now, utc);
        // With nothing chosen the first run listed is selected. The addresses are compared, so the
        // result must point into entries and not to a copy.
        QCOMPARE(selectedEntry(all, std::nullopt), &entries[0]);
        QCOMPARE(selectedEntry(all, shorten), &entries[3]);
        // Shorten is outside the week, so the first run stands in for it. The chosen id is left as
        // it was, and the same id finds Shorten again once the filter is widened.
        QCOMPARE(selectedEntry(week, shorten), &entries[0]);
        QCOMPARE(selectedEntry(week, QUuid::createUuid()), &entries[0]);
        // With no runs there is nothing to fall back on, and callers must be ready for a null
        // pointer.
        QCOMPARE(selectedEntry({}, shorten), nullptr);
    }

    void countTexts_data() {
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<QString>("text");
        // The cast is needed because Qt Test requires a row's value to have exactly the type of
        // its column.
        QTest::newRow("none") << qsizetype(0) << "0 results";
        QTest::newRow("one") << qsizetype(1) << "1 result";
        QTest::newRow("many") << qsizetype(12) << "12 results";
    }
    void countTexts() {
        QFETCH(qsizetype, count);
        QFETCH(QString, text);
        QCOMPARE(countText(count), text);
    }

    void timeFilterRawValues() {
        QStringList texts;
        for (FormatTimeFilter filter : allFormatTimeFilters) {
            texts << rawValue(filter);
            // Goes through each filter there and back, so two filters sharing one text would be
            // caught here.
            QCOMPARE(formatTimeFilterFromRawValue(rawValue(filter)), filter);
        }
        QCOMPARE(texts, (QStringList{"Any time", "Today", "Past 7 days"}));
        // The texts are matched with their capitals; an unknown one gives nothing, not a default
        // filter.
        QCOMPARE(formatTimeFilterFromRawValue("today"), std::nullopt);
    }
};

// The listing code is tested as plain data, so no GUI application is started.
QTEST_GUILESS_MAIN(TestFormatHistoryListing)
#include "tst_FormatHistoryListing.moc"

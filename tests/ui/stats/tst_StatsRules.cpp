/*
 * Checks the rules that turn statistics into what the page shows: texts, percentages, bar sizes,
 * positions and colours, and the exported CSV. Table tests come in pairs: a method ending in _data
 * fills the rows, and the method without that ending fetches the columns by name, so names and
 * types must agree in both. Small builders turn plain word counts into the records the rules
 * expect. The CSV test covers the longest path, from recordings with local times through the daily
 * totals to the final bytes. Time zones are passed explicitly and the default locale is fixed
 * first, so results do not depend on the machine.
 */
#include "stores/TranscriptStatistics.h"
#include "ui/MRVDesign.h"
#include "ui/stats/DailyChartRules.h"
#include "ui/stats/DestinationsRules.h"
#include "ui/stats/HeatmapRules.h"
#include "ui/stats/HeroTile.h"
#include "ui/stats/HourlyRules.h"
#include "ui/stats/InsightNarrative.h"
#include "ui/stats/LanguagesRules.h"
#include "ui/stats/ModelsRules.h"
#include "ui/stats/StatsCsv.h"
#include "ui/stats/StatsText.h"

#include <QTest>

#include <limits>
#include <vector>

namespace {

const QTimeZone kUtc = QTimeZone::utc();
// Has summer time, so a calendar day here is not always 24 hours long.
const QTimeZone kLosAngeles("America/Los_Angeles");
// Ten hours ahead of UTC all year, so anything before 10:00 here still falls on the previous UTC
// day.
const QTimeZone kBrisbane("Australia/Brisbane");

// Gives consecutive days from 1 March 2026, each starting at midnight UTC: {0, 7, 7} becomes 1, 2
// and 3 March. The last field stays 0 because the chart rules are tested on words alone.
QList<DailyWordCount> days(const QList<qint64>& words) {
    QList<DailyWordCount> result;
    for (qsizetype i = 0; i < words.size(); ++i)
        result.append({QDateTime(QDate(2026, 3, 1).addDays(i), QTime(0, 0), kUtc), words.at(i), 0});
    return result;
}

// Codes and names carry the list index, so an expected text such as "Lang 0" tells which entry a
// rule picked.
QList<LanguageUsage> languages(const QList<qint64>& words) {
    QList<LanguageUsage> result;
    for (qsizetype i = 0; i < words.size(); ++i)
        result.append(
            {QStringLiteral("l%1").arg(i), QStringLiteral("Lang %1").arg(i), words.at(i)});
    return result;
}

// Builds a successful recording whose transcript holds the wanted number of words, so the word
// count comes from real text. The time is stored in UTC, which leaves it to the statistics to find
// the local day again.
StoredRecording said(const QDateTime& at, int words, std::optional<double> duration) {
    StoredRecording recording;
    recording.id = QUuid::createUuid();
    recording.createdAt = at.toUTC();
    QStringList text;
    for (int i = 0; i < words; ++i)
        text << QStringLiteral("word");
    recording.status = RecordingStatus::succeeded(text.join(QLatin1Char(' ')));
    recording.duration = duration;
    return recording;
}

} // namespace

class TestStatsRules : public QObject {
    Q_OBJECT

private slots:
    // Thousands separators and month names in the expected texts, such as "1,204" and "Mar 1",
    // follow the default locale, so it is fixed before any row is built.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void formatDuration_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        const double inf = std::numeric_limits<double>::infinity();
        // Values that are not finite, or far too large for an integer, have to be caught while
        // still a double, since converting them would be undefined.
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "—";
        QTest::newRow("+inf") << inf << "—";
        QTest::newRow("-inf") << -inf << "—";
        QTest::newRow("1e300") << 1e300 << "—";
        QTest::newRow("negative") << -300.0 << "—";
        QTest::newRow("0") << 0.0 << "—";
        // Seconds are rounded before the one-minute limit is applied: 59.4 becomes 59 and shows a
        // dash, while 59.5 becomes 60 and shows "1m".
        QTest::newRow("59.4") << 59.4 << "—";
        QTest::newRow("59.5") << 59.5 << "1m";
        QTest::newRow("59.6") << 59.6 << "1m";
        // After that rounding, minutes are cut off and not rounded: 3599 seconds are 59 minutes
        // and 59 seconds, shown as "59m". Half a second more gives 3600 and so "1h 0m".
        QTest::newRow("3599") << 3599.0 << "59m";
        QTest::newRow("3599.5") << 3599.5 << "1h 0m";
        QTest::newRow("3600") << 3600.0 << "1h 0m";
        QTest::newRow("5430") << 5430.0 << "1h 30m";
        // Hours are the largest unit, so a day and an hour is written as 25 hours.
        QTest::newRow("90000") << 90000.0 << "25h 0m";
    }
    void formatDuration() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(StatsText::formatDuration(seconds), text);
    }

    // Each tile as "value unit | delta".
    void heroTiles_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QList<AppUsage>>("apps");
        QTest::addColumn<qint64>("streak");
        QTest::addColumn<qint64>("longest");
        QTest::addColumn<QStringList>("tiles");
        QTest::newRow("empty store")
            << qint64(0) << 0.0 << QList<AppUsage>{} << qint64(0) << qint64(0)
            << QStringList{"0 | ", "— | at 40 WPM", "0 | no apps yet", "0 days | "};
        // Typing 1,000 words at 40 a minute takes 1,500 seconds; less the 1,200 spent speaking,
        // 300 remain, shown as "5m". At 250 words a page this makes 4 pages. The app has 990
        // words, so the third tile cannot be using the overall total.
        QTest::newRow("1,000 words in 1,200 s, one app")
            << qint64(1000) << 1200.0 << QList<AppUsage>{{"a", "A", 990}} << qint64(1) << qint64(1)
            << QStringList{"1,000 | ≈ 4 pages of a book", "5m | at 40 WPM", "990 | across 1 app",
                           "1 day | 🔥 Best ever: 1 day"};
        // Typing 249 words would take 373.5 seconds, less than the 600 spoken, so the saving is
        // negative and shows a dash. The count is one short of a page, so the page note is left
        // out. The two apps add up: 200 + 49 = 249.
        QTest::newRow("249 words, slower than typing")
            << qint64(249) << 600.0 << QList<AppUsage>{{"a", "A", 200}, {"b", "B", 49}} << qint64(2)
            << qint64(9)
            << QStringList{"249 | ", "— | at 40 WPM", "249 | across 2 apps",
                           "2 days | 🔥 Best ever: 9 days"};
        QTest::newRow("250 words")
            << qint64(250) << 0.0 << QList<AppUsage>{} << qint64(0) << qint64(1)
            << QStringList{"250 | ≈ 1 page of a book", "6m | at 40 WPM", "0 | no apps yet",
                           "0 days | 🔥 Best ever: 1 day"};
        // Only full pages count: 499 / 250 is just under 2 and still gives 1 page, in the
        // singular. One word more, in the next row, gives 2.
        QTest::newRow("499 words")
            << qint64(499) << 0.0 << QList<AppUsage>{} << qint64(0) << qint64(0)
            << QStringList{"499 | ≈ 1 page of a book", "12m | at 40 WPM", "0 | no apps yet",
                           "0 days | "};
        QTest::newRow("500 words")
            << qint64(500) << 0.0 << QList<AppUsage>{} << qint64(0) << qint64(0)
            << QStringList{"500 | ≈ 2 pages of a book", "12m | at 40 WPM", "0 | no apps yet",
                           "0 days | "};
        // Unknown speaking time spoils only the tile that depends on it; the words and pages still
        // show.
        QTest::newRow("a million words, NaN seconds")
            << qint64(1'000'000) << std::numeric_limits<double>::quiet_NaN() << QList<AppUsage>{}
            << qint64(0) << qint64(0)
            << QStringList{"1,000,000 | ≈ 4,000 pages of a book", "— | at 40 WPM",
                           "0 | no apps yet", "0 days | "};
    }
    void heroTiles() {
        QFETCH(qint64, words);
        QFETCH(double, seconds);
        QFETCH(QList<AppUsage>, apps);
        QFETCH(qint64, streak);
        QFETCH(qint64, longest);
        QFETCH(QStringList, tiles);
        StatsPageData data;
        data.summary = {words, seconds, 40};
        data.topApps = apps;
        data.currentStreak = streak;
        data.longestStreak = longest;
        QStringList got;
        for (const HeroTile& tile : HeroTile::tiles(data)) {
            // A missing unit adds nothing and a missing note becomes empty text, which is why some
            // expected tiles end in "| ".
            got << tile.value + (tile.valueUnit ? " " + *tile.valueUnit : QString()) + " | " +
                       tile.delta.value_or(QString());
        }
        QCOMPARE(got, tiles);
        // The page relies on the order of the tiles: words come first and the streak is fourth.
        const QList<HeroTile> made = HeroTile::tiles(data);
        QCOMPARE(made.at(0).eyebrow, "Words transcribed");
        QCOMPARE(made.at(3).background, MRVDesign::butter);
    }

    void narrative_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<std::optional<QString>>("app");
        QTest::addColumn<std::optional<QString>>("window");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QStringList>("emphasised");
        // Shared by the rows with 12,345 words. The one-word row spells out its own sentence
        // because the noun changes to the singular.
        const QString head = QStringLiteral("You dictated 12,345 words on Tuesday Mar 3 — your "
                                            "most productive day.");
        QTest::newRow("app and window")
            << qint64(12345) << std::optional<QString>("Slack")
            << std::optional<QString>("9 AM–11 AM")
            << head + " Most of it landed in Slack between 9 AM–11 AM."
            << QStringList{"12,345 words", "Tuesday Mar 3", "Slack", "9 AM–11 AM"};
        QTest::newRow("app only") << qint64(12345) << std::optional<QString>("Slack")
                                  << std::optional<QString>()
                                  << head + " Most of it landed in Slack."
                                  << QStringList{"12,345 words", "Tuesday Mar 3", "Slack"};
        // The hours only refine the sentence about the app, so without an app they are dropped and
        // the text ends after the first sentence.
        QTest::newRow("window without app")
            << qint64(12345) << std::optional<QString>() << std::optional<QString>("9 AM–11 AM")
            << head << QStringList{"12,345 words", "Tuesday Mar 3"};
        QTest::newRow("one word")
            << qint64(1) << std::optional<QString>() << std::optional<QString>()
            << "You dictated 1 word on Tuesday Mar 3 — your most productive day."
            << QStringList{"1 word", "Tuesday Mar 3"};
    }
    void narrative() {
        QFETCH(qint64, words);
        QFETCH(std::optional<QString>, app);
        QFETCH(std::optional<QString>, window);
        QFETCH(QString, sentence);
        QFETCH(QStringList, emphasised);
        // The start of 3 March in Brisbane is still 2 March in UTC: the zone's day counts.
        const BestDayInsight insight{QDateTime(QDate(2026, 3, 3), QTime(0, 0), kBrisbane), words,
                                     app, window};
        QString text;
        QStringList strong;
        // The pieces are joined with nothing between them, so each must bring its own spaces and
        // punctuation. The emphasised ones are also collected in order, which shows that the
        // emphasis covers exactly the figures and names.
        for (const NarrativePiece& piece : InsightNarrative::pieces(insight, kBrisbane)) {
            text += piece.text;
            if (piece.emphasised)
                strong << piece.text;
        }
        QCOMPARE(text, sentence);
        QCOMPARE(strong, emphasised);
    }

    void dailyChart_data() {
        QTest::addColumn<QList<qint64>>("words");
        QTest::addColumn<std::optional<qsizetype>>("peak");
        QTest::addColumn<QStringList>("ticks");
        QTest::newRow("no days") << QList<qint64>{} << std::optional<qsizetype>() << QStringList{};
        // A single day is both start and end of the axis, so its date appears twice. The middle
        // tick and the "Today" prefix come in only from three days on.
        QTest::newRow("one day") << QList<qint64>{5} << std::optional<qsizetype>(0)
                                 << QStringList{"Mar 1", "Mar 1"};
        // Days without words have no peak, even though the list is not empty.
        QTest::newRow("two days") << QList<qint64>{0, 0} << std::optional<qsizetype>()
                                  << QStringList{"Mar 1", "Mar 2"};
        // On a tie the earlier day wins: index 1, not 2.
        QTest::newRow("three days, tie") << QList<qint64>{0, 7, 7} << std::optional<qsizetype>(1)
                                         << QStringList{"Mar 1", "Mar 2", "Today · Mar 3"};
        // With 30 days the middle tick is index 30 / 2 = 15, which is 16 March. The only words are
        // on the last day, so the peak is also tested at the end of the list.
        QList<qint64> thirty(30, 0);
        thirty[29] = 4;
        QTest::newRow("thirty days") << thirty << std::optional<qsizetype>(29)
                                     << QStringList{"Mar 1", "Mar 16", "Today · Mar 30"};
    }
    void dailyChart() {
        QFETCH(QList<qint64>, words);
        QFETCH(std::optional<qsizetype>, peak);
        QFETCH(QStringList, ticks);
        QCOMPARE(DailyChartRules::peakIndex(days(words)), peak);
        QCOMPARE(DailyChartRules::axisTicks(days(words), kUtc), ticks);
    }

    void dailyChartTexts() {
        StatsPageData data;
        data.period = StatsRangePeriod::allTime;
        data.daily = days({0, 1204, 3});
        // Set by hand: the caption prints this figure as given and takes only the peak from the
        // daily counts.
        data.averagePerActiveDay = 603;
        QCOMPARE(DailyChartRules::caption(data.period), "words per day · All time");
        QCOMPARE(DailyChartRules::peakCaption(data), "peak 1,204 · avg 603");
        QCOMPARE(DailyChartRules::tooltipDate(data.daily.at(1), kUtc), "Mar 2, 2026");
        data.daily = days({0, 0});
        // The average is still 603 here, so it is the missing peak alone that removes the caption.
        QCOMPARE(DailyChartRules::peakCaption(data), std::nullopt);
        // An empty chart still gets an axis of height 1, so scaling a value by the top never
        // divides by zero.
        QCOMPARE(DailyChartRules::valueAxisTop(0), 1.0);
        QCOMPARE(DailyChartRules::valueAxisTop(412), 500.0);
        // The top leaves room above the peak and does not just take the next round number: 499
        // would fit under 500 but gets 600, and 100 gets 120.
        QCOMPARE(DailyChartRules::valueAxisTop(499), 600.0);
        QCOMPARE(DailyChartRules::valueAxisTop(100), 120.0);
        QCOMPARE(DailyChartRules::valueAxisTop(9), 10.0);
    }

    // The tooltip keeps its side distance in the plot for the first, a middle and the last day.
    void tooltipStaysInPlot_data() {
        QTest::addColumn<qsizetype>("day");
        QTest::addColumn<double>("left");
        QTest::newRow("first") << qsizetype(0) << 20.0;
        // In the middle nothing limits the tooltip, so it is centred: half its width of 100 is
        // taken from the day's x position. Centred on the first day it would start at -30 and is
        // moved to the plot's left edge at 20; on the last day it would start at 570 and is moved
        // back to 620 - 100 = 520.
        QTest::newRow("middle") << qsizetype(15) << 20 + 600.0 * 15 / 29 - 50;
        QTest::newRow("last") << qsizetype(29) << 520.0;
    }
    void tooltipStaysInPlot() {
        QFETCH(qsizetype, day);
        QFETCH(double, left);
        const QRectF plot(20, 40, 600, 160);
        // Thirty days have 29 gaps between them, so the first and last day lie exactly on the
        // plot's edges.
        const double x = plot.left() + plot.width() * static_cast<double>(day) / 29;
        // Days are about 20.7 apart, so a pointer 4 to the right still belongs to the same day.
        // For the last day this is x = 624, beyond the plot's edge at 620, and the answer must
        // stay 29.
        QCOMPARE(DailyChartRules::dayAt(x + 4, plot.left(), plot.width(), 30), day);
        const QRectF tip = DailyChartRules::tooltipRect(plot, {x, 120}, {100, 40});
        QCOMPARE(tip.left(), left);
        // The tooltip ends 6 above the point at y = 120, so with its height of 40 it starts at 74.
        QCOMPARE(tip.bottom(), 114.0);
    }

    void destinations_data() {
        QTest::addColumn<qint64>("words");
        QTest::addColumn<qint64>("maxWords");
        QTest::addColumn<double>("width");
        QTest::newRow("largest fills the track") << qint64(900) << qint64(900) << 300.0;
        QTest::newRow("half") << qint64(450) << qint64(900) << 150.0;
        // The true width is 300 * 1 / 900, about 0.33, which would hardly be seen, so it is raised
        // to 3.
        QTest::newRow("floor of 3") << qint64(1) << qint64(900) << 3.0;
        // With no positive maximum the result is 0 before any division, and the minimum of 3 does
        // not apply either.
        QTest::newRow("maxWords 0") << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("maxWords negative") << qint64(5) << qint64(-1) << 0.0;
    }
    void destinations() {
        QFETCH(qint64, words);
        QFETCH(qint64, maxWords);
        QFETCH(double, width);
        QCOMPARE(DestinationsRules::barWidth(300, words, maxWords), width);
    }

    void destinationTexts() {
        QCOMPARE(DestinationsRules::countCaption(0, StatsRangePeriod::thirtyDays), "0 apps · 30d");
        QCOMPARE(DestinationsRules::countCaption(1, StatsRangePeriod::sevenDays), "1 apps · 7d");
        QCOMPARE(DestinationsRules::countCaption(12, StatsRangePeriod::allTime),
                 "12 apps · All time");
        // The letter is upper-cased, and an empty name falls back to a question mark.
        QCOMPARE(DestinationsRules::fallbackLetter("slack"), "S");
        QCOMPARE(DestinationsRules::fallbackLetter(""), "?");
        // The accented letter is two code points, a plain e and a combining accent. Taking only
        // the first would lose the accent, so the rule has to work on whole visible characters.
        QCOMPARE(DestinationsRules::fallbackLetter(QString::fromUtf8("e\u0301crire")),
                 QString::fromUtf8("E\u0301"));
        // A flag is a pair of regional indicator symbols and takes four QChar units; cutting it
        // anywhere inside would leave a broken symbol.
        QCOMPARE(DestinationsRules::fallbackLetter(QString::fromUtf8("🇩🇪 Bahn")),
                 QString::fromUtf8("🇩🇪"));
        QCOMPARE(DestinationsRules::fallbackLetter(QString(10000, QLatin1Char('x'))), "X");
    }

    void languageShares_data() {
        QTest::addColumn<QList<qint64>>("words");
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QList<bool>>("labelled");
        QTest::newRow("94/6") << QList<qint64>{94, 6} << QList<int>{94, 6}
                              << QList<bool>{true, true};
        // Together with the row above this fixes the label limit: a share of 6 percent gets a
        // label, one of 5 does not.
        QTest::newRow("95/5") << QList<qint64>{95, 5} << QList<int>{95, 5}
                              << QList<bool>{true, false};
        // Each share is rounded on its own, so the sum may miss 100: here it is 99, and in the
        // next row 12.5 and 87.5 become 13 and 88, which makes 101.
        QTest::newRow("three equal")
            << QList<qint64>{3, 3, 3} << QList<int>{33, 33, 33} << QList<bool>{true, true, true};
        QTest::newRow("half rounds up")
            << QList<qint64>{1, 7} << QList<int>{13, 88} << QList<bool>{true, true};
        // A total of 0 gives shares of 0 instead of a division by zero, and none is labelled.
        QTest::newRow("no words") << QList<qint64>{0, 0} << QList<int>{0, 0}
                                  << QList<bool>{false, false};
    }
    void languageShares() {
        QFETCH(QList<qint64>, words);
        QFETCH(QList<int>, percents);
        QFETCH(QList<bool>, labelled);
        const QList<LanguageShare> shares = LanguagesRules::shares(languages(words));
        QList<int> gotPercents;
        QList<bool> gotLabelled;
        for (const LanguageShare& share : shares) {
            gotPercents << share.percent;
            gotLabelled << share.labelled;
        }
        QCOMPARE(gotPercents, percents);
        QCOMPARE(gotLabelled, labelled);
    }

    void languageBar() {
        const QList<LanguageUsage> seven = languages({7, 6, 5, 4, 3, 2, 1});
        QCOMPARE(LanguagesRules::paletteColor(6), MRVDesign::lavender);
        QCOMPARE(LanguagesRules::paletteColor(5), MRVDesign::sky);
        // One gap of 3 separates two segments, which leaves 103 of the 106: three quarters are
        // 77.25 and one quarter 25.75. The extra parentheses below keep the macro from splitting
        // the list at its comma.
        QCOMPARE(LanguagesRules::segmentWidths(106, LanguagesRules::shares(languages({3, 1}))),
                 (QList<double>{77.25, 25.75}));
        // Seven segments need six gaps, 18 in all, which is more than the width of 2. The widths
        // must then stop at 0 and not go negative.
        QCOMPARE(LanguagesRules::segmentWidths(2, LanguagesRules::shares(seven)).first(), 0.0);
        QCOMPARE(LanguagesRules::countCaption(7), "7 used");
        QCOMPARE(LanguagesRules::countCaption(0), "no data yet");
        QCOMPARE(LanguagesRules::dominantCaption(seven), "Lang 0 dominant");
        QCOMPARE(LanguagesRules::dominantCaption({}), std::nullopt);
    }

    // Heights are percentages of the busiest hour with a minimum of 2, so quiet hours keep a
    // visible stub. A peak of -1 means that no hour has any words.
    void hourly_data() {
        QTest::addColumn<QList<qint64>>("hourly");
        QTest::addColumn<int>("peak");
        QTest::addColumn<QList<double>>("heights"); // of hours 0, 9, 14, 23
        QTest::newRow("all zero") << QList<qint64>(24, 0) << -1 << QList<double>{2, 2, 2, 2};
        QList<qint64> tie(24, 0);
        tie[9] = tie[14] = 40;
        tie[0] = 10;
        // The earlier of two equal hours is the peak. Hour 0 has 10 of 40 words and so a height of
        // 25.
        QTest::newRow("tie 9 and 14") << tie << 9 << QList<double>{25, 100, 100, 2};
        QList<qint64> late(24, 0);
        late[23] = 10;
        QTest::newRow("only 23") << late << 23 << QList<double>{2, 2, 2, 100};
        // Hours past the end of the list count as empty, so asking for hour 9, 14 or 23 must not
        // read beyond it. The peak is still found at hour 1.
        QTest::newRow("short list") << QList<qint64>{0, 5} << 1 << QList<double>{2, 2, 2, 2};
        QTest::newRow("empty") << QList<qint64>{} << -1 << QList<double>{2, 2, 2, 2};
    }
    void hourly() {
        QFETCH(QList<qint64>, hourly);
        QFETCH(int, peak);
        QFETCH(QList<double>, heights);
        const std::vector<qint64> values(hourly.cbegin(), hourly.cend());
        QCOMPARE(HourlyRules::peakHour(values), peak);
        const QList<double> got{
            HourlyRules::barHeight(values, 0), HourlyRules::barHeight(values, 9),
            HourlyRules::barHeight(values, 14), HourlyRules::barHeight(values, 23)};
        QCOMPARE(got, heights);
    }

    void heatmap_data() {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("today");
        // Entry i holds level i mod 10 - 2, so some are below 0 and some above 5.
        QTest::newRow("84: top left, 83 days ago") << 84 << 0 << 0 << 0 << false;
        // Cells run down the days and then on to the next week, so the index is 1 * 7 + 2 = 9. Its
        // entry is 9 - 2 = 7, cut down to the highest level, 5.
        QTest::newRow("84: level 7 shows 5") << 84 << 1 << 2 << 5 << false;
        // Index 3 * 7 = 21 holds 1 - 2 = -1, raised to the lowest level, 0.
        QTest::newRow("84: level -1 shows 0") << 84 << 3 << 0 << 0 << false;
        // Index 11 * 7 + 6 = 83 is the last of 84 entries, and it holds 3 - 2 = 1.
        QTest::newRow("84: bottom right is today") << 84 << 11 << 6 << 1 << true;
        // Today is the last entry of the list, not a fixed corner of the grid: with 80 entries it
        // is index 11 * 7 + 2 = 79.
        QTest::newRow("80: cell 79 is today") << 80 << 11 << 2 << 5 << true;
        // Cells after the last entry lie in the future of the grid; they show level 0 and are not
        // marked as today.
        QTest::newRow("80: cell 80 is empty") << 80 << 11 << 3 << 0 << false;
        QTest::newRow("80: cell 83 is empty") << 80 << 11 << 6 << 0 << false;
    }
    void heatmap() {
        QFETCH(int, entries);
        QFETCH(int, week);
        QFETCH(int, day);
        QFETCH(int, level);
        QFETCH(bool, today);
        std::vector<int> levels;
        for (int i = 0; i < entries; ++i)
            levels.push_back(i % 10 - 2);
        QCOMPARE(HeatmapRules::cell(levels, week, day), (HeatmapCell{level, today}));
    }

    // Levels outside 0 to 5 are asked for on purpose, so that a color comes back for them too.
    void heatmapColors() {
        QCOMPARE(HeatmapRules::levelColor(-1), MRVDesign::cream2);
        QCOMPARE(HeatmapRules::levelColor(2), MRVDesign::mint);
        QCOMPARE(HeatmapRules::levelColor(7), QColor(22, 96, 53));
    }

    void models_data() {
        QTest::addColumn<EngineSplit>("engines");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows"); // subtitle and percentage of both rows
        QTest::addColumn<std::optional<QString>>("note");
        QTest::newRow("3/1") << EngineSplit{3, 1, 0} << "engines"
                             << QStringList{"3 transcripts · fastest", "75",
                                            "1 transcripts · private", "25"}
                             << std::optional<QString>();
        // One of eight is 12.5 percent and becomes 13. The other row is the rest up to 100, so it
        // shows 87 and not the 88 that separate rounding would give; unlike the language shares,
        // these two always add up.
        QTest::newRow("1/7") << EngineSplit{1, 7, 0} << "engines"
                             << QStringList{"1 transcripts · fastest", "13",
                                            "7 transcripts · private", "87"}
                             << std::optional<QString>();
        // Untagged recordings stay out of the percentages: 2 of 2 tagged ones make 100, and the
        // third is only mentioned in the note, here in the singular.
        QTest::newRow("2/0 and 1 untagged")
            << EngineSplit{2, 0, 1} << "engines"
            << QStringList{"2 transcripts · fastest", "100", "0 transcripts · private", "0"}
            << std::optional<QString>("1 earlier recording had no engine tag.");
        QTest::newRow("1/1 and 3 untagged")
            << EngineSplit{1, 1, 3} << "engines"
            << QStringList{"1 transcripts · fastest", "50", "1 transcripts · private", "50"}
            << std::optional<QString>("3 earlier recordings had no engine tag.");
        // Without any tagged recording there are no rows, and the note is left out as well
        // although 5 recordings are untagged.
        QTest::newRow("0/0 and 5 untagged")
            << EngineSplit{0, 0, 5} << "no data" << QStringList{} << std::optional<QString>();
    }
    void models() {
        QFETCH(EngineSplit, engines);
        QFETCH(QString, caption);
        QFETCH(QStringList, rows);
        QFETCH(std::optional<QString>, note);
        QCOMPARE(ModelsRules::caption(engines), caption);
        // An empty list of expected rows stands for "no engines", so a row needs no separate
        // column for it.
        QCOMPARE(ModelsRules::hasEngines(engines), !rows.isEmpty());
        if (!rows.isEmpty()) {
            QCOMPARE((QStringList{ModelsRules::onlineSubtitle(engines),
                                  QString::number(engines.onlinePct()),
                                  ModelsRules::offlineSubtitle(engines),
                                  QString::number(engines.offlinePct())}),
                     rows);
        }
        QCOMPARE(ModelsRules::untaggedNote(engines), note);
    }

    void csv_data() {
        QTest::addColumn<QList<StoredRecording>>("recordings");
        // The number is converted to StatsRangePeriod in the test: 0 gives seven days and 3 gives
        // all time, so these values depend on the order of the enum.
        QTest::addColumn<int>("period");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QByteArray>("bytes");
        // Seven days ending today run from 4 to 10 March. On the 8th, 5 + 3 words give 8, and the
        // seconds are 59.9 cut to 59 because 1e300 is dropped. On the 9th the two words count
        // although their duration is NaN. Days without recordings still get a line of zeros.
        const QDateTime laNow(QDate(2026, 3, 10), QTime(12, 0), kLosAngeles);
        // Summer time begins on 8 March at 2:00; 23:30 on 9 March is already 10 March in UTC.
        // Durations that are no number of seconds (NaN, 1e300) count as none.
        QTest::newRow("7d across summer time in Los Angeles")
            << QList<StoredRecording>{said(QDateTime(QDate(2026, 3, 9), QTime(23, 30), kLosAngeles),
                                           2, std::numeric_limits<double>::quiet_NaN()),
                                      said(QDateTime(QDate(2026, 3, 8), QTime(3, 30), kLosAngeles),
                                           5, 59.9),
                                      said(QDateTime(QDate(2026, 3, 8), QTime(1, 30), kLosAngeles),
                                           3, 1e300),
                                      said(QDateTime(QDate(2026, 3, 6), QTime(8, 0), kLosAngeles),
                                           4, 7200.4)}
            << 0 << laNow << kLosAngeles
            << QByteArray("date,words,recording_seconds\n"
                          "2026-03-04,0,0\n"
                          "2026-03-05,0,0\n"
                          "2026-03-06,4,7200\n"
                          "2026-03-07,0,0\n"
                          "2026-03-08,8,59\n"
                          "2026-03-09,2,0\n"
                          "2026-03-10,0,0\n");
        // 00:30 on 15 June in Brisbane is still 14 June in UTC.
        QTest::newRow("a day at UTC+10")
            << QList<StoredRecording>{said(QDateTime(QDate(2026, 6, 15), QTime(0, 30), kBrisbane),
                                           6, 59.9)}
            << 0 << QDateTime(QDate(2026, 6, 15), QTime(9, 0), kBrisbane) << kBrisbane
            << QByteArray("date,words,recording_seconds\n"
                          "2026-06-09,0,0\n2026-06-10,0,0\n2026-06-11,0,0\n2026-06-12,0,0\n"
                          "2026-06-13,0,0\n2026-06-14,0,0\n2026-06-15,6,59\n");
        // A negative duration adds 0 seconds while its words still count. All time begins with the
        // first recording, which was made today, so there is a single line.
        QTest::newRow("negative seconds")
            << QList<StoredRecording>{said(QDateTime(QDate(2026, 3, 10), QTime(8, 0), kLosAngeles),
                                           2, -5.5)}
            << 3 << laNow << kLosAngeles
            << QByteArray("date,words,recording_seconds\n2026-03-10,2,0\n");
        // With no recording to start from, all time still yields today's line, so the file is
        // never just a header.
        QTest::newRow("empty all time")
            << QList<StoredRecording>{} << 3 << laNow << kLosAngeles
            << QByteArray("date,words,recording_seconds\n2026-03-10,0,0\n");
    }
    void csv() {
        QFETCH(QList<StoredRecording>, recordings);
        QFETCH(int, period);
        QFETCH(QDateTime, now);
        QFETCH(QTimeZone, zone);
        QFETCH(QByteArray, bytes);
        // The same zone must go into both steps. The first uses it to find where each local day
        // starts, the second to write that moment as a date; with UTC in the second step, midnight
        // in Brisbane would be written as the day before.
        const StatsPageData data = TranscriptStatistics::statsPageData(
            recordings, static_cast<StatsRangePeriod>(period), now, zone);
        QCOMPARE(StatsCsv::bytes(data.daily, zone), bytes);
    }

    void csvFileName() {
        QCOMPARE(StatsCsv::defaultFileName(StatsRangePeriod::sevenDays), "mrv-stats-7d.csv");
        QCOMPARE(StatsCsv::defaultFileName(StatsRangePeriod::thirtyDays), "mrv-stats-30d.csv");
        QCOMPARE(StatsCsv::defaultFileName(StatsRangePeriod::ninetyDays), "mrv-stats-90d.csv");
        // The file name uses "all" where the captions say "All time", which keeps spaces out of
        // it.
        QCOMPARE(StatsCsv::defaultFileName(StatsRangePeriod::allTime), "mrv-stats-all.csv");
    }
};

// No widgets are created here, only values, colors and rectangles, so a plain QCoreApplication is
// enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestStatsRules)
#include "tst_StatsRules.moc"

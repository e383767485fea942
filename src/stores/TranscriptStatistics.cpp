/*
 * Computes the figures of the statistics page, plus all-time totals and top applications, from a
 * list of recordings. statsPageData() first maps every succeeded recording to its day, hour and
 * word count, then makes one pass over those of the period to fill the daily, hourly, application,
 * language and engine figures. The heatmap and streaks are built from the whole mapped list, and
 * the best day from the finished daily list. The functions share no state beyond what is passed to
 * them.
 */
#include "stores/TranscriptStatistics.h"

#include "stores/DayCalendar.h"
#include "stores/TextAnalysis.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// Words by destination, in the order the destinations are first met.
class AppTally {
public:
    // `m_index` holds positions in `m_apps`, so entries must not be moved or removed. The name
    // from the first recording met is kept, which is the newest one when the list runs newest
    // first.
    void add(const DeliveryDestination& destination, qint64 words) {
        const auto found = m_index.constFind(destination.bundleID);
        if (found != m_index.cend()) {
            m_apps[*found].words += words;
            return;
        }
        // Must come before the append: the size is then the position the new entry will get.
        m_index.insert(destination.bundleID, m_apps.size());
        m_apps.append({destination.bundleID, destination.appName, words});
    }

    // Those with more than 0 words, most first; equal words keep the order they were met.
    QList<AppUsage> ranked() const {
        QList<AppUsage> result;
        for (const AppUsage& app : m_apps) {
            if (app.words > 0)
                result.append(app);
        }
        std::stable_sort(result.begin(), result.end(),
                         [](const AppUsage& a, const AppUsage& b) { return a.words > b.words; });
        return result;
    }

private:
    QHash<QString, qsizetype> m_index;
    QList<AppUsage> m_apps;
};

} // namespace

namespace {

// An empty std::function tests false, which selects the fresh count.
qint64 countWords(const TranscriptStatistics::WordCounter& words,
                  const StoredRecording& recording) {
    return words ? words(recording) : TextAnalysis::wordCount(recording.status.payload());
}

} // namespace

template <typename Recordings>
TranscriptStats TranscriptStatistics::stats(const Recordings& recordings,
                                            const WordCounter& words) {
    TranscriptStats totals;
    for (const StoredRecording& recording : recordings) {
        if (!recording.status.isSucceeded())
            continue;
        totals.totalWords += countWords(words, recording);
        // A recording without a usable duration still adds its words, with 0 seconds.
        totals.totalRecordingSeconds += recording.usableDuration().value_or(0);
    }
    return totals;
}

template <typename Recordings>
QList<AppUsage> TranscriptStatistics::lifetimeTopApps(const Recordings& recordings, int limit,
                                                      const WordCounter& words) {
    AppTally tally;
    for (const StoredRecording& recording : recordings) {
        if (recording.status.isSucceeded() && recording.deliveredTo)
            tally.add(*recording.deliveredTo, countWords(words, recording));
    }
    QList<AppUsage> ranked = tally.ranked();
    // Cut only after ranking, so the entries dropped are those with the fewest words. A negative
    // limit counts as 0.
    if (ranked.size() > std::max(limit, 0))
        ranked.resize(std::max(limit, 0));
    return ranked;
}

template <typename Recordings>
StatsPageData TranscriptStatistics::statsPageData(const Recordings& recordings,
                                                  StatsRangePeriod period, const QDateTime& now,
                                                  const QTimeZone& zone, const WordCounter& words) {
    // The span of moments the calendar maps quickly: every recording and the last 90 days.
    // Compared as milliseconds: comparing a local time with a UTC one asks the C library for
    // the local offset each time.
    const qint64 nowMSecs = now.toMSecsSinceEpoch();
    // 84 + 7 reaches 91 days back, past the first day of the 90-day period, which is 89 days back.
    // Check this margin when kHeatmapDays or the periods change.
    qint64 earliest = now.addDays(-(kHeatmapDays + 7)).toMSecsSinceEpoch();
    qint64 latest = nowMSecs;
    for (const StoredRecording& recording : recordings) {
        const qint64 at = recording.createdAt.toMSecsSinceEpoch();
        earliest = std::min(earliest, at);
        latest = std::max(latest, at);
    }
    const DayCalendar calendar(zone, QDateTime::fromMSecsSinceEpoch(earliest, Qt::UTC),
                               QDateTime::fromMSecsSinceEpoch(latest, Qt::UTC));
    const QDate today = calendar.dayOf(now);

    QDate firstDay;
    switch (period) {
    case StatsRangePeriod::sevenDays:
        // Today is one of the days, so going back 6 makes 7; the two cases below follow the same
        // rule.
        firstDay = today.addDays(-6);
        break;
    case StatsRangePeriod::thirtyDays:
        firstDay = today.addDays(-29);
        break;
    case StatsRangePeriod::ninetyDays:
        firstDay = today.addDays(-89);
        break;
    case StatsRangePeriod::allTime:
        firstDay = today;
        // Looks at recordings of every status, so one that did not succeed can also open the
        // range. With no recordings the range is today alone.
        for (const StoredRecording& recording : recordings)
            firstDay = std::min(firstDay, calendar.dayOf(recording.createdAt));
        break;
    }

    // Words are counted only where some figure needs them: the range and the heatmap.
    const QDate firstCountedDay = std::min(firstDay, today.addDays(1 - kHeatmapDays));
    std::vector<Counted> counted;
    counted.reserve(static_cast<std::size_t>(recordings.size()));
    for (const StoredRecording& recording : recordings) {
        if (!recording.status.isSucceeded())
            continue;
        Counted entry;
        entry.day = calendar.dayOf(recording.createdAt);
        entry.hour = calendar.hourOf(recording.createdAt);
        // Points into `recordings`, so the entries are valid only while that list is left
        // unchanged.
        entry.recording = &recording;
        if (entry.day >= firstCountedDay && entry.day <= today)
            entry.words = countWords(words, recording);
        // Days outside the span are kept too, with 0 words, because streaks() needs every active
        // day.
        counted.push_back(entry);
    }

    StatsPageData data;
    data.period = period;
    data.range = {calendar.startOfDay(firstDay), calendar.startOfDay(today)};
    // One entry for each day, without gaps and even when nothing was recorded: the position of a
    // day is its distance from `firstDay`, which the loop below and bestDay() rely on.
    for (QDate day = firstDay; day <= today; day = day.addDays(1))
        data.daily.append({calendar.startOfDay(day), 0, 0});

    AppTally apps;
    QHash<QString, qint64> wordsByLanguage;
    for (const Counted& entry : counted) {
        // Also keeps the index into `data.daily` in range, since `counted` holds older days and
        // may hold days after today.
        if (entry.day < firstDay || entry.day > today)
            continue;
        const StoredRecording& recording = *entry.recording;
        const double seconds = recording.usableDuration().value_or(0);
        DailyWordCount& day = data.daily[firstDay.daysTo(entry.day)];
        day.words += entry.words;
        day.recordingSeconds += seconds;
        data.summary.totalWords += entry.words;
        data.summary.totalRecordingSeconds += seconds;
        // An hour outside 0 to 23 is left out of this array only; its words still count for the
        // day and the totals.
        if (entry.hour >= 0 && entry.hour < 24)
            data.hourly[static_cast<std::size_t>(entry.hour)] += entry.words;
        if (recording.deliveredTo)
            apps.add(*recording.deliveredTo, entry.words);
        if (recording.language && !recording.language->isEmpty())
            wordsByLanguage[*recording.language] += entry.words;
        if (!recording.wasOnline)
            ++data.engines.unknown;
        else if (*recording.wasOnline)
            ++data.engines.online;
        else
            ++data.engines.offline;
    }

    data.topApps = apps.ranked();
    data.languages = LanguageUsage::makeRanked(wordsByLanguage);
    // These two take all of `counted`, not just the period, so the choice of period does not
    // change them.
    data.heatmap = buildHeatmap(counted, today);
    const Streaks streak = streaks(counted, today);
    data.currentStreak = streak.current;
    data.longestStreak = streak.longest;
    data.bestDay = bestDay(data.daily, counted, firstDay);
    // Active here means more than 0 words, whereas a streak day needs only a succeeded recording.
    // The division drops the fraction: 1000 words on 3 active days give 333.
    const auto activeDays = std::count_if(data.daily.cbegin(), data.daily.cend(),
                                          [](const DailyWordCount& day) { return day.words > 0; });
    data.averagePerActiveDay = activeDays > 0 ? data.summary.totalWords / activeDays : 0;
    return data;
}

std::array<int, kHeatmapDays>
TranscriptStatistics::buildHeatmap(const std::vector<Counted>& counted, QDate today) {
    // Slot 0 is the day 83 days ago and slot 83 is today.
    const QDate firstDay = today.addDays(1 - kHeatmapDays);
    std::array<qint64, kHeatmapDays> raw{};
    for (const Counted& entry : counted) {
        if (entry.day >= firstDay && entry.day <= today)
            raw[static_cast<std::size_t>(firstDay.daysTo(entry.day))] += entry.words;
    }
    std::array<int, kHeatmapDays> levels{};
    const qint64 busiest = *std::max_element(raw.cbegin(), raw.cend());
    // Without any words all levels stay 0; returning here also avoids a division by zero.
    if (busiest == 0)
        return levels;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == 0)
            continue;
        // Levels are relative to the busiest day and rounded up, so a day with few words still
        // shows. With a busiest day of 1000 words, 150 give 0.75 and level 1, 450 give 2.25 and
        // level 3, and 1000 give level 5.
        const double level =
            std::ceil(static_cast<double>(raw[i]) / static_cast<double>(busiest) * 5.0);
        levels[i] = std::clamp(static_cast<int>(level), 1, 5);
    }
    return levels;
}

TranscriptStatistics::Streaks TranscriptStatistics::streaks(const std::vector<Counted>& counted,
                                                            QDate today) {
    // The set merges several recordings of a day. Julian day numbers rise by one per day, so
    // neighbours are found across the ends of months and years.
    QSet<qint64> active;
    for (const Counted& entry : counted)
        active.insert(entry.day.toJulianDay());
    Streaks result;
    if (active.isEmpty())
        return result;
    // Counts back from today, so without a succeeded recording today the current streak is 0, even
    // if yesterday had one.
    for (qint64 day = today.toJulianDay(); active.contains(day); --day)
        ++result.current;

    // QSet has no order, so the days are sorted before neighbours are compared. Days 10, 11, 12
    // and 15 give runs of 1, 2, 3 and 1, and a longest streak of 3.
    std::vector<qint64> days(active.cbegin(), active.cend());
    std::sort(days.begin(), days.end());
    qint64 run = 1;
    result.longest = 1;
    for (std::size_t i = 1; i < days.size(); ++i) {
        run = days[i] == days[i - 1] + 1 ? run + 1 : 1;
        result.longest = std::max(result.longest, run);
    }
    return result;
}

std::optional<BestDayInsight> TranscriptStatistics::bestDay(const QList<DailyWordCount>& daily,
                                                            const std::vector<Counted>& counted,
                                                            QDate firstDay) {
    if (daily.isEmpty())
        return std::nullopt;
    qsizetype best = 0;
    for (qsizetype i = 1; i < daily.size(); ++i) {
        // The strict comparison keeps the earliest of several days with equal words.
        if (daily[i].words > daily[best].words)
            best = i;
    }
    if (daily[best].words == 0)
        return std::nullopt;
    const QDate bestDate = firstDay.addDays(best);

    // Remembers the order in which names are met, which QHash does not keep, so that ties are
    // settled the same way each time. Applications are grouped here by name, not by bundle
    // identifier.
    QList<QString> appNames;
    QHash<QString, qint64> wordsByApp;
    std::array<qint64, 24> hours{};
    for (const Counted& entry : counted) {
        if (entry.day != bestDate)
            continue;
        if (const auto& destination = entry.recording->deliveredTo) {
            if (!wordsByApp.contains(destination->appName))
                appNames.append(destination->appName);
            wordsByApp[destination->appName] += entry.words;
        }
        if (entry.hour >= 0 && entry.hour < 24)
            hours[static_cast<std::size_t>(entry.hour)] += entry.words;
    }

    BestDayInsight insight{daily[best].date, daily[best].words, std::nullopt, std::nullopt};
    // Starts below 0 so that an application with 0 words can still be named when no other has
    // more.
    qint64 topWords = -1;
    for (const QString& name : appNames) {
        if (wordsByApp.value(name) > topWords) {
            topWords = wordsByApp.value(name);
            insight.topAppName = name;
        }
    }
    qint64 bestWindow = 0;
    // Tries each pair of neighbouring hours; the last is 22 and 23, so `start + 1` stays in the
    // array. With 300, 500 and 400 words at 9, 10 and 11, the pairs give 800 and 900, and the
    // result is "10 AM–12 PM". Ties keep the earlier window, and no window is set when all hours
    // are 0.
    for (int start = 0; start <= 22; ++start) {
        const qint64 words =
            hours[static_cast<std::size_t>(start)] + hours[static_cast<std::size_t>(start + 1)];
        if (words > bestWindow) {
            bestWindow = words;
            insight.hourWindow = formatHourRange(start, start + 2);
        }
    }
    return insight;
}

// Takes 24 as well as 0, because a window that starts at 22 ends at 24. Hour 13 gives "1 PM".
QString TranscriptStatistics::label(int hour) {
    if (hour == 0 || hour == 24)
        return QStringLiteral("12 AM");
    if (hour < 12)
        return QStringLiteral("%1 AM").arg(hour);
    if (hour == 12)
        return QStringLiteral("12 PM");
    return QStringLiteral("%1 PM").arg(hour - 12);
}

QString TranscriptStatistics::formatHourRange(int start, int end) {
    return label(start) + QChar(0x2013) + label(end);
}

// The templates are defined in this source file, so each list type callers use has to be
// instantiated here; a call with another type would not link.
template TranscriptStats TranscriptStatistics::stats(const QList<StoredRecording>&,
                                                     const WordCounter&);
template TranscriptStats TranscriptStatistics::stats(const RecordingList&, const WordCounter&);
template QList<AppUsage> TranscriptStatistics::lifetimeTopApps(const QList<StoredRecording>&, int,
                                                               const WordCounter&);
template QList<AppUsage> TranscriptStatistics::lifetimeTopApps(const RecordingList&, int,
                                                               const WordCounter&);
template StatsPageData TranscriptStatistics::statsPageData(const QList<StoredRecording>&,
                                                           StatsRangePeriod, const QDateTime&,
                                                           const QTimeZone&, const WordCounter&);
template StatsPageData TranscriptStatistics::statsPageData(const RecordingList&, StatsRangePeriod,
                                                           const QDateTime&, const QTimeZone&,
                                                           const WordCounter&);

#pragma once

#include "stores/LanguageUsage.h"
#include "stores/StatsRangePeriod.h"
#include "stores/TranscriptStats.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <array>
#include <optional>

// Words and known recording seconds of the succeeded recordings of one day.
struct DailyWordCount {
    QDateTime date; // the start of the day
    qint64 words = 0;
    double recordingSeconds = 0;

    friend bool operator==(const DailyWordCount&, const DailyWordCount&) = default;
};

inline size_t qHash(const DailyWordCount& day, size_t seed = 0) {
    return qHashMulti(seed, day.date, day.words);
}

// The day of a period with the most words.
struct BestDayInsight {
    QDateTime date; // the start of the day
    qint64 words = 0;
    std::optional<QString> topAppName;
    std::optional<QString> hourWindow; // "9 AM–11 AM"

    friend bool operator==(const BestDayInsight&, const BestDayInsight&) = default;
};

// The first and the last day of a period (their starts), both included.
struct DayRange {
    QDateTime lowerBound;
    QDateTime upperBound;

    friend bool operator==(const DayRange&, const DayRange&) = default;
};

// Number of days of the activity heatmap, today included.
inline constexpr int kHeatmapDays = 84;

// Every figure of the statistics page for one period.
struct StatsPageData {
    StatsRangePeriod period = StatsRangePeriod::sevenDays;
    DayRange range;
    TranscriptStats summary;
    QList<DailyWordCount> daily;             // every day of the range, oldest first
    QList<AppUsage> topApps;                 // more than 0 words, most first
    std::array<qint64, 24> hourly{};         // words by hour of creation
    std::array<int, kHeatmapDays> heatmap{}; // levels 0 to 5, today last; any period
    QList<LanguageUsage> languages;          // more than 0 words, most first
    EngineSplit engines;
    qint64 currentStreak = 0; // any period
    qint64 longestStreak = 0; // any period
    std::optional<BestDayInsight> bestDay;
    qint64 averagePerActiveDay = 0;
};

#pragma once

#include "stores/StatsPageData.h"
#include "stores/StoredRecording.h"
#include "stores/TranscriptStats.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <array>
#include <functional>
#include <optional>
#include <vector>

// The statistics of a list of recordings. Only succeeded recordings count, with the words of
// their transcripts; days are calendar days of the given time zone. Nothing is kept between
// calls.
class TranscriptStatistics {
public:
    // The words of a succeeded recording's transcript; a caller that keeps counts can pass its
    // own. Empty: counted afresh.
    using WordCounter = std::function<qint64(const StoredRecording&)>;

    // Each takes a QList<StoredRecording> or a RecordingList.

    // All-time words and known seconds.
    template <typename Recordings = QList<StoredRecording>>
    static TranscriptStats stats(const Recordings& recordings, const WordCounter& words = {});
    // Destinations by bundle identifier with more than 0 words, most first, at most `limit`;
    // each named after its newest recording (the list is newest first).
    template <typename Recordings = QList<StoredRecording>>
    static QList<AppUsage> lifetimeTopApps(const Recordings& recordings, int limit,
                                           const WordCounter& words = {});
    // Every figure of the statistics page for the period that ends on the day of `now`.
    template <typename Recordings = QList<StoredRecording>>
    static StatsPageData statsPageData(const Recordings& recordings, StatsRangePeriod period,
                                       const QDateTime& now, const QTimeZone& zone,
                                       const WordCounter& words = {});

    // "9 AM–11 AM": the labels of two hours of the day (0 to 24) joined by an en dash.
    static QString formatHourRange(int start, int end);

    struct Streaks {
        qint64 current = 0;
        qint64 longest = 0;
    };

private:
    // One succeeded recording as the figures see it.
    struct Counted {
        QDate day;
        int hour = 0;
        qint64 words = 0;
        const StoredRecording* recording = nullptr;
    };

    static std::array<int, kHeatmapDays> buildHeatmap(const std::vector<Counted>& counted,
                                                      QDate today);
    static Streaks streaks(const std::vector<Counted>& counted, QDate today);
    static std::optional<BestDayInsight> bestDay(const QList<DailyWordCount>& daily,
                                                 const std::vector<Counted>& counted,
                                                 QDate firstDay);
    static QString label(int hour);
};

/*
 * Turns the page's statistics into the four headline tiles, with their figures already formatted
 * as text. `tiles` gathers the derived values first and then builds the list; the time tile gets
 * its figure from `timeSavedSeconds`, and only the streak tile has a unit.
 */
#include "ui/stats/HeroTile.h"

#include "core/CheckedNumber.h"
#include "ui/MRVDesign.h"
#include "ui/kit/BookPagesEquivalent.h"
#include "ui/stats/StatsText.h"

namespace {

QString days(qint64 count) {
    return StatsText::counted(count, QStringLiteral("day"), QStringLiteral("days"));
}

} // namespace

double HeroTile::timeSavedSeconds(const TranscriptStats& summary) {
    // 1,200 words at 40 WPM take 30 minutes to type, or 1,800 seconds; less 600 seconds of
    // recording, 1,200 are saved. A speed of 0 or less counts as no typing time, which avoids the
    // division.
    const double typing = summary.assumedTypingWPM > 0 ? static_cast<double>(summary.totalWords) /
                                                             summary.assumedTypingWPM * 60.0
                                                       : 0.0;
    const double saved = typing - summary.totalRecordingSeconds;
    // NaN fails this comparison and so ends as 0.
    return saved >= 0 ? saved : 0.0;
}

QList<HeroTile> HeroTile::tiles(const StatsPageData& data) {
    const TranscriptStats& summary = data.summary;
    qint64 delivered = 0;
    for (const AppUsage& app : data.topApps)
        delivered += app.words;
    // The speed for the caption alone, 0 when the conversion gives nothing; `timeSavedSeconds`
    // uses the unconverted value.
    const qint64 speed = CheckedNumber::toInteger<qint64>(summary.assumedTypingWPM).value_or(0);
    const qsizetype apps = data.topApps.size();
    std::optional<QString> best;
    if (data.longestStreak >= 1)
        best = QStringLiteral("🔥 Best ever: %1 %2")
                   .arg(data.longestStreak)
                   .arg(days(data.longestStreak));
    return {
        {QStringLiteral("Words transcribed"), StatsText::grouped(summary.totalWords), std::nullopt,
         bookPagesEquivalent(summary.totalWords), MRVDesign::peach},
        {QStringLiteral("Time saved vs typing"),
         StatsText::formatDuration(timeSavedSeconds(summary)), std::nullopt,
         QStringLiteral("at %1 WPM").arg(speed), MRVDesign::mint},
        {QStringLiteral("Words delivered"), StatsText::grouped(delivered), std::nullopt,
         apps > 0
             ? QStringLiteral("across %1 %2")
                   .arg(apps)
                   .arg(StatsText::counted(apps, QStringLiteral("app"), QStringLiteral("apps")))
             : QStringLiteral("no apps yet"),
         MRVDesign::lavender},
        {QStringLiteral("Current streak"), QString::number(data.currentStreak),
         days(data.currentStreak), best, MRVDesign::butter},
    };
}

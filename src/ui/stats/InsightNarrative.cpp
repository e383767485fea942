/*
 * Assembles the sentence as pieces in reading order, so joining their texts gives it whole; the
 * plain pieces carry the spaces around the emphasised ones.
 */
#include "ui/stats/InsightNarrative.h"

#include "ui/stats/StatsText.h"

namespace InsightNarrative {

QList<NarrativePiece> pieces(const BestDayInsight& insight, const QTimeZone& zone) {
    QList<NarrativePiece> result{
        {QStringLiteral("You dictated "), false},
        {StatsText::grouped(insight.words) + QLatin1Char(' ') +
             StatsText::counted(insight.words, QStringLiteral("word"), QStringLiteral("words")),
         true},
        {QStringLiteral(" on "), false},
        {StatsText::day(insight.date, zone, QStringLiteral("dddd MMM d")), true},
        {QStringLiteral(" — your most productive day."), false},
    };
    // The hours belong to the application's sentence, so without a name `hourWindow` is left out
    // even when it is set.
    if (!insight.topAppName)
        return result;
    result.append({QStringLiteral(" Most of it landed in "), false});
    result.append({*insight.topAppName, true});
    if (insight.hourWindow) {
        result.append({QStringLiteral(" between "), false});
        result.append({*insight.hourWindow, true});
    }
    result.append({QStringLiteral("."), false});
    return result;
}

} // namespace InsightNarrative

/*
 * Works out the texts and bar widths of the destinations card with functions that keep no state.
 */
#include "ui/stats/DestinationsRules.h"

#include "ui/kit/AppIconView.h"
#include "ui/stats/StatsText.h"

#include <algorithm>

namespace DestinationsRules {

QString countCaption(qsizetype count, StatsRangePeriod period) {
    return QStringLiteral("%1 apps · %2").arg(count).arg(StatsText::periodLabel(period));
}

double barWidth(double trackWidth, qint64 words, qint64 maxWords) {
    if (maxWords <= 0 || !(trackWidth > 0))
        return 0;
    const double width = trackWidth * static_cast<double>(words) / static_cast<double>(maxWords);
    // On a track of 200, 1 of 1,000 words would give 0.2 and becomes 3. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp does not allow.
    return std::clamp(width, 3.0, std::max(trackWidth, 3.0));
}

QString fallbackLetter(const QString& appName) {
    return AppIconView::fallbackLetter(appName).toUpper();
}

} // namespace DestinationsRules

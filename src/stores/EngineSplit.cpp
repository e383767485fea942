/*
 * Splits online and offline amounts into whole percentages, both 0 when the total is not positive.
 */
#include "stores/TranscriptStats.h"

#include <cmath>

int EngineSplit::onlinePct() const {
    const qint64 total = online + offline;
    if (total <= 0)
        return 0;
    return static_cast<int>(
        std::round(static_cast<double>(online) / static_cast<double>(total) * 100.0));
}

int EngineSplit::offlinePct() const {
    if (online + offline <= 0)
        return 0;
    // Taken as the remainder so the two add up to 100: for 1 and 7, rounding each would give 13
    // and 88.
    return 100 - onlinePct();
}

/*
 * Maps each time filter to its text and back; the way back compares rawValue's exact,
 * case-sensitive strings, so both directions agree, and unknown text gives nullopt.
 */
#include "ui/formathistory/FormatTimeFilter.h"

QString rawValue(FormatTimeFilter filter) {
    switch (filter) {
    case FormatTimeFilter::any:
        return QStringLiteral("Any time");
    case FormatTimeFilter::today:
        return QStringLiteral("Today");
    case FormatTimeFilter::week:
        return QStringLiteral("Past 7 days");
    }
    return {};
}

std::optional<FormatTimeFilter> formatTimeFilterFromRawValue(const QString& text) {
    for (FormatTimeFilter filter : allFormatTimeFilters)
        if (rawValue(filter) == text)
            return filter;
    return std::nullopt;
}

/*
 * Maps moments to local days and hours by adding the zone's offset to UTC milliseconds and
 * dividing. The constructor stores the offset at the start of the span and each later change
 * within it; localMSecs() picks the one in force, and dayOf() and hourOf() both build on its
 * result.
 */
#include "stores/DayCalendar.h"

#include <algorithm>

namespace {

constexpr qint64 kMSecsPerDay = 86'400'000;
constexpr qint64 kMSecsPerHour = 3'600'000;
constexpr qint64 kJulianDayOfEpoch = 2'440'588; // 1970-01-01

// Division in C++ rounds toward zero, which would put moments just before 1970 in the wrong day:
// -1 / 86'400'000 is 0, but this returns -1.
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

DayCalendar::DayCalendar(const QTimeZone& zone, const QDateTime& from, const QDateTime& to)
    : m_zone(zone) {
    m_fromMSecs = from.toMSecsSinceEpoch();
    // An end before the start is raised to the start, so the span is never reversed.
    m_toMSecs = std::max(m_fromMSecs, to.toMSecsSinceEpoch());
    // Needed for moments before the first change, since the transitions carry only the offsets
    // that begin with them.
    m_initialOffset = m_zone.offsetFromUtc(QDateTime::fromMSecsSinceEpoch(m_fromMSecs, Qt::UTC));
    if (!m_zone.hasTransitions())
        return;
    const auto transitions =
        m_zone.transitions(QDateTime::fromMSecsSinceEpoch(m_fromMSecs, Qt::UTC),
                           QDateTime::fromMSecsSinceEpoch(m_toMSecs, Qt::UTC));
    m_transitions.reserve(static_cast<std::size_t>(transitions.size()));
    for (const QTimeZone::OffsetData& data : transitions)
        m_transitions.push_back({data.atUtc.toMSecsSinceEpoch(), data.offsetFromUtc});
}

qint64 DayCalendar::localMSecs(const QDateTime& moment) const {
    const qint64 utc = moment.toMSecsSinceEpoch();
    if (utc < m_fromMSecs || utc > m_toMSecs)
        return utc + qint64(m_zone.offsetFromUtc(moment)) * 1000;
    // Finds the first change strictly after the moment, so the one before it applies. With changes
    // at 100 and 200, a moment at 100 already takes the offset that starts at 100.
    const auto after = std::upper_bound(
        m_transitions.begin(), m_transitions.end(), utc,
        [](qint64 value, const Transition& transition) { return value < transition.atMSecs; });
    const int offset =
        after == m_transitions.begin() ? m_initialOffset : (after - 1)->offsetSeconds;
    return utc + qint64(offset) * 1000;
}

QDate DayCalendar::dayOf(const QDateTime& moment) const {
    // For example, local -1 ms is day -1, Julian day 2'440'587, which is 1969-12-31.
    return QDate::fromJulianDay(floorDiv(localMSecs(moment), kMSecsPerDay) + kJulianDayOfEpoch);
}

int DayCalendar::hourOf(const QDateTime& moment) const {
    const qint64 local = localMSecs(moment);
    // The remainder is never negative: local -3'600'000 lies in day -1, leaving 82'800'000 ms,
    // which is hour 23.
    return static_cast<int>((local - floorDiv(local, kMSecsPerDay) * kMSecsPerDay) / kMSecsPerHour);
}

QDateTime DayCalendar::startOfDay(QDate day) const {
    return day.startOfDay(m_zone);
}

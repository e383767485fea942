#pragma once

#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <vector>

// Calendar days and hours of moments in one time zone. The zone's offset changes between the
// two moments given at construction are looked up once, so mapping a moment to its day is a
// binary search instead of a full time-zone conversion; moments outside that span are
// converted the slow way.
class DayCalendar {
public:
    DayCalendar(const QTimeZone& zone, const QDateTime& from, const QDateTime& to);

    const QTimeZone& zone() const { return m_zone; }

    // The calendar day that holds the moment.
    QDate dayOf(const QDateTime& moment) const;
    // The hour of the day (0 to 23) of the moment's wall-clock time.
    int hourOf(const QDateTime& moment) const;
    // The first moment of the day (the first valid one when midnight is skipped).
    QDateTime startOfDay(QDate day) const;

private:
    struct Transition {
        qint64 atMSecs; // UTC
        int offsetSeconds;
    };

    qint64 localMSecs(const QDateTime& moment) const;

    QTimeZone m_zone;
    qint64 m_fromMSecs = 0;
    qint64 m_toMSecs = 0;
    int m_initialOffset = 0;
    std::vector<Transition> m_transitions;
};

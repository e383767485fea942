#include "stores/IsoDate.h"

#include <algorithm>

namespace IsoDate {

namespace {

// The moments the form can hold: years 0001 to 9999 in UTC.
const QDateTime earliest(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
const QDateTime latest(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC);

} // namespace

QString format(const QDateTime& moment) {
    // Built by hand: the index writes one per record, and QString::arg chains cost more than
    // the rest of a record together.
    const QDateTime utc = std::clamp(moment.toUTC(), earliest, latest);
    const QDate date = utc.date();
    const QTime time = utc.time();
    char16_t text[20] = {u'0', u'0', u'0', u'0', u'-', u'0', u'0', u'-', u'0', u'0',
                         u'T', u'0', u'0', u':', u'0', u'0', u':', u'0', u'0', u'Z'};
    const auto put = [&text](int at, int width, int value) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = static_cast<char16_t>(u'0' + value % 10);
    };
    put(0, 4, date.year());
    put(5, 2, date.month());
    put(8, 2, date.day());
    put(11, 2, time.hour());
    put(14, 2, time.minute());
    put(17, 2, time.second());
    return QString(reinterpret_cast<const QChar*>(text), 20);
}

namespace {

// Reads `count` ASCII digits at `at`; -1 when any of them is not a digit.
int digits(QStringView text, qsizetype at, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool separatorAt(QStringView text, qsizetype at, char16_t expected) {
    return text[at].unicode() == expected;
}

} // namespace

std::optional<QDateTime> parse(QStringView text) {
    // yyyy-MM-ddTHH:mm:ss is 19 characters, then Z or +HH:MM.
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (!separatorAt(text, 4, u'-') || !separatorAt(text, 7, u'-') ||
        !separatorAt(text, 10, u'T') || !separatorAt(text, 13, u':') ||
        !separatorAt(text, 16, u':'))
        return std::nullopt;
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;

    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (!separatorAt(text, 19, u'Z'))
            return std::nullopt;
    } else {
        const char16_t sign = text[19].unicode();
        const int offsetHours = digits(text, 20, 2);
        const int offsetMinutes = digits(text, 23, 2);
        if ((sign != u'+' && sign != u'-') || !separatorAt(text, 22, u':') || offsetHours < 0 ||
            offsetHours > 23 || offsetMinutes < 0 || offsetMinutes > 59)
            return std::nullopt;
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const QDateTime moment = QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
    // An offset may carry the moment out of the years the form can write back.
    if (moment < earliest || moment > latest)
        return std::nullopt;
    return moment;
}

} // namespace IsoDate

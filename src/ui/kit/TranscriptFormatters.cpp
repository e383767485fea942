#include "ui/kit/TranscriptFormatters.h"

#include <QList>
#include <QLocale>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

QString TranscriptFormatters::clock(const QDateTime& time) {
    return QLocale().toString(time.toLocalTime(), QStringLiteral("h:mm Ap"));
}

QString TranscriptFormatters::weekdayLong(const QDateTime& time) {
    return QLocale().toString(time.toLocalTime(), QStringLiteral("dddd, MMM d"));
}

QString TranscriptFormatters::byteCount(qint64 bytes) {
    const QLocale locale;
    if (bytes > -1000 && bytes < 1000)
        return locale.toString(bytes) +
               (bytes == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    // Kilobytes whole, megabytes with one decimal, larger units with two.
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    static const int decimals[] = {0, 1, 2, 2, 2, 2};
    double value = static_cast<double>(bytes) / 1000;
    int unit = 0;
    while (unit < 5) {
        const double scale = std::pow(10.0, decimals[unit]);
        if (std::abs(std::round(value * scale) / scale) < 1000)
            break;
        value /= 1000;
        ++unit;
    }
    const double scale = std::pow(10.0, decimals[unit]);
    const double shown = std::round(value * scale) / scale;
    return locale.toString(shown, 'f', QLocale::FloatingPointShortest) + QLatin1Char(' ') +
           QLatin1String(units[unit]);
}

QString TranscriptFormatters::snippet(const QString& text, qsizetype limit) {
    // A grapheme is at least one UTF-16 unit: a text no longer than the limit is whole.
    if (text.size() <= limit)
        return text;
    // The finder reads all it is given: first only the start of a long text, all of it only when
    // graphemes of many units each leave fewer than the limit in the start.
    for (qsizetype window = std::min(text.size(), limit * 8 + 8);; window = text.size()) {
        const QString start = text.left(window);
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, start);
        qsizetype count = 0;
        qsizetype prefixEnd = -1;
        while (graphemes.toNextBoundary() != -1) {
            ++count;
            if (count == limit)
                prefixEnd = graphemes.position();
            if (count > limit)
                break;
        }
        if (count > limit) {
            const QString prefix = text.left(limit == 0 ? 0 : prefixEnd);
            const qsizetype space = prefix.lastIndexOf(QLatin1Char(' '));
            return (space < 0 ? prefix : prefix.left(space)) + QChar(0x2026);
        }
        if (window == text.size())
            return text;
    }
}

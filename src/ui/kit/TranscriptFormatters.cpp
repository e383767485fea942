#include "ui/kit/TranscriptFormatters.h"

#include <QList>
#include <QLocale>
#include <QTextBoundaryFinder>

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
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype prefixEnd = -1;
    while (graphemes.toNextBoundary() != -1) {
        ++count;
        if (count == limit)
            prefixEnd = graphemes.position();
        if (count > limit)
            break;
    }
    if (count <= limit)
        return text;
    const QString prefix = text.left(limit == 0 ? 0 : prefixEnd);
    const qsizetype space = prefix.lastIndexOf(QLatin1Char(' '));
    return (space < 0 ? prefix : prefix.left(space)) + QChar(0x2026);
}

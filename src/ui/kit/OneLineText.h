#pragma once

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QString>

// Measuring and eliding text for one line, at a cost bounded by what a line can show: only the
// first `shownLength` characters of a text are shaped, however long the text is (a format's
// title or description from the service, an application's name). Texts up to that length come
// out exactly as QFontMetrics gives them.
namespace OneLineText {

// More than a line shows: at two pixels a glyph, wider than any screen.
inline constexpr qsizetype shownLength = 2000;

// The start of the text that a line can show, never ending inside a surrogate pair.
QString head(const QString& text);
// The text elided on the right to `width`, ending in "…" whenever it goes on past its head.
QString elided(const QFontMetrics& metrics, const QString& text, int width);
QString elided(const QFontMetricsF& metrics, const QString& text, qreal width);
// The width of the text, or of its head when it goes on past that.
int advance(const QFontMetrics& metrics, const QString& text);
qreal advance(const QFontMetricsF& metrics, const QString& text);

} // namespace OneLineText

/*
 * Turns a word count into a page phrase by whole-number division, so 749 words give 2 pages and
 * 500 also give 2.
 */
#include "ui/kit/BookPagesEquivalent.h"

#include <QLocale>

std::optional<QString> bookPagesEquivalent(qint64 words) {
    constexpr qint64 wordsPerPage = 250;
    if (words < wordsPerPage)
        return std::nullopt;
    return QStringLiteral("≈ ") + QLocale().toString(words / wordsPerPage) +
           (words < 2 * wordsPerPage ? QStringLiteral(" page") : QStringLiteral(" pages")) +
           QStringLiteral(" of a book");
}

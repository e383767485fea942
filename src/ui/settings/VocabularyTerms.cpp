/*
 * Computes changed vocabularies without touching the one passed in: both functions work on a copy
 * and return it, and storing it is up to the caller.
 */
#include "ui/settings/VocabularyTerms.h"

#include <QRegularExpression>
#include <QSet>

namespace VocabularyTerms {

namespace {

// Horizontal white space only: line breaks already split the entry.
QString trimmed(const QString& piece) {
    qsizetype start = 0;
    qsizetype end = piece.size();
    const auto horizontal = [](QChar c) {
        // Separator_Space also covers the no-break space. Spaces inside a term stay, as only the
        // ends are trimmed.
        return c == u'\t' || c.category() == QChar::Separator_Space;
    };
    while (start < end && horizontal(piece[start]))
        ++start;
    while (end > start && horizontal(piece[end - 1]))
        --end;
    return piece.mid(start, end - start);
}

} // namespace

std::optional<QStringList> add(const QStringList& vocabulary, const QString& entry) {
    static const QRegularExpression separators(
        QStringLiteral("[,\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList pieces;
    for (const QString& piece : entry.split(separators, Qt::SkipEmptyParts)) {
        const QString term = trimmed(piece);
        if (!term.isEmpty())
            pieces.append(term);
    }
    if (pieces.isEmpty())
        return std::nullopt;
    // The set holds only the terms from before this entry and is not extended in the loop:
    // [Konark] with "Konark, chai, chai" gives [Konark, chai, chai].
    const QSet<QString> known(vocabulary.begin(), vocabulary.end());
    QStringList result = vocabulary;
    for (const QString& term : pieces) {
        if (!known.contains(term))
            result.append(term);
    }
    return result;
}

QStringList remove(const QStringList& vocabulary, const QString& term) {
    QStringList result = vocabulary;
    result.removeAll(term);
    return result;
}

} // namespace VocabularyTerms

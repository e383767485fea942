#pragma once

#include "core/LanguageCatalog.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What the dictation-language picker lists for a search text and a set of favourite codes:
// the favourites (sorted by name), then the English, Indian and European groups, each
// keeping only the entries whose code or name contains the text (case-insensitive, the text
// exactly as typed). A favourite shows twice: among the favourites and in its own group.
namespace LanguagePickerModel {

struct Sections {
    QList<LanguageEntry> favorites;
    QList<LanguageEntry> english;
    QList<LanguageEntry> indian;
    QList<LanguageEntry> european;

    [[nodiscard]] bool isEmpty() const {
        return favorites.isEmpty() && english.isEmpty() && indian.isEmpty() && european.isEmpty();
    }
};

// The language dictated in: the preferred one, "en" when none is set.
QString effectiveLanguage(const std::optional<QString>& preferred);
bool matches(const LanguageEntry& entry, const QString& query);
Sections filtered(const QString& query, const QSet<QString>& favorites);
// The first non-empty piece of the code before a "-", upper-cased ("pt-BR" gives "PT"); the
// whole code upper-cased when it has no such piece.
QString codeBadgeText(const QString& code);
// "No matches for "<query>"", the query as typed.
QString noMatchesText(const QString& query);

} // namespace LanguagePickerModel

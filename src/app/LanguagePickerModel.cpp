/*
 * Builds the picker's lists and short texts from its arguments alone, keeping nothing between
 * calls. filtered() passes each language group through matches(), then picks the favourites out of
 * the rows that are left, so a favourite that the search text rules out shows nowhere.
 */
#include "app/LanguagePickerModel.h"

#include "transcription/LanguageGroup.h"

#include <algorithm>

namespace LanguagePickerModel {

QString effectiveLanguage(const std::optional<QString>& preferred) {
    return preferred.value_or(QStringLiteral("en"));
}

bool matches(const LanguageEntry& entry, const QString& query) {
    if (query.isEmpty())
        return true;
    const QString needle = query.toLower();
    return entry.code.toLower().contains(needle) || entry.displayName.toLower().contains(needle);
}

Sections filtered(const QString& query, const QSet<QString>& favorites) {
    Sections sections;
    const auto keep = [&query](LanguageGroup group) {
        QList<LanguageEntry> kept;
        for (const LanguageEntry& entry : group.languageEntries()) {
            if (matches(entry, query))
                kept.append(entry);
        }
        return kept;
    };
    sections.english = keep(LanguageGroup::english);
    sections.indian = keep(LanguageGroup::indian);
    sections.european = keep(LanguageGroup::european);
    // Favourites come from the filtered groups and not from the set of codes, so a favourite code
    // that belongs to no group is dropped silently.
    for (const QList<LanguageEntry>* group :
         {&sections.english, &sections.indian, &sections.european}) {
        for (const LanguageEntry& entry : *group) {
            if (favorites.contains(entry.code))
                sections.favorites.append(entry);
        }
    }
    // Plain character-code order, as the names are written.
    std::stable_sort(sections.favorites.begin(), sections.favorites.end(),
                     [](const LanguageEntry& a, const LanguageEntry& b) {
                         // Capitals A to Z sort before small letters, and accented letters after
                         // both. Equal names keep the group order: English, Indian, European.
                         return QString::compare(a.displayName, b.displayName, Qt::CaseSensitive) <
                                0;
                     });
    return sections;
}

QString codeBadgeText(const QString& code) {
    // Skipping empty pieces makes "-pt" give "PT"; an empty code or a lone "-" has no piece.
    const QStringList pieces = code.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return code.toUpper();
    return pieces.first().toUpper();
}

QString noMatchesText(const QString& query) {
    return QStringLiteral("No matches for \"") + query + QStringLiteral("\"");
}

} // namespace LanguagePickerModel

/*
 * Maps each language group to its stored text and its LanguageCatalog list. fromRawValue()
 * searches allCases() through rawValue(), so a new group needs a place in the array and a case in
 * both switches.
 */
#include "transcription/LanguageGroup.h"

const std::array<LanguageGroup, 3>& LanguageGroup::allCases() {
    static const std::array<LanguageGroup, 3> cases{english, indian, european};
    return cases;
}

std::optional<LanguageGroup> LanguageGroup::fromRawValue(const QString& rawValue) {
    for (const LanguageGroup group : allCases()) {
        if (group.rawValue() == rawValue)
            return group;
    }
    return std::nullopt;
}

QString LanguageGroup::rawValue() const {
    switch (m_case) {
    case english:
        return QStringLiteral("english");
    case indian:
        return QStringLiteral("indian");
    case european:
        return QStringLiteral("european");
    }
    return {};
}

const QList<LanguageEntry>& LanguageGroup::languageEntries() const {
    switch (m_case) {
    case english:
        return LanguageCatalog::english();
    case indian:
        return LanguageCatalog::indian();
    case european:
        return LanguageCatalog::european();
    }
    // Reached only for a value outside the enum; a returned reference must still name an existing
    // list.
    return LanguageCatalog::english();
}

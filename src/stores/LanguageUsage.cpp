/*
 * Gives language codes a readable name and turns word counts per code into a ranked list, naming
 * each entry through a lookup table built from the language catalog.
 */
#include "stores/LanguageUsage.h"

#include "core/LanguageCatalog.h"

#include <algorithm>

namespace {

// Built on the first call and shared afterwards; C++ makes the initialisation of a local static
// thread-safe.
const QHash<QString, QString>& names() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> built;
        // The lists share no code.
        for (const auto* list : {&LanguageCatalog::english(), &LanguageCatalog::european(),
                                 &LanguageCatalog::indian()}) {
            for (const LanguageEntry& entry : *list)
                built.insert(entry.code, entry.displayName);
        }
        return built;
    }();
    return table;
}

} // namespace

QString LanguageUsage::friendlyName(const QString& code) {
    const auto found = names().constFind(code);
    return found != names().cend() ? *found : code.toUpper();
}

QList<LanguageUsage> LanguageUsage::makeRanked(const QHash<QString, qint64>& wordsByCode) {
    QList<LanguageUsage> ranked;
    for (auto it = wordsByCode.cbegin(); it != wordsByCode.cend(); ++it) {
        if (it.value() > 0)
            ranked.append({it.key(), friendlyName(it.key()), it.value()});
    }
    // QHash has no fixed order, so ties need the code to give a stable result: en 5, hi 5, fr 0
    // gives en, hi.
    std::sort(ranked.begin(), ranked.end(), [](const LanguageUsage& a, const LanguageUsage& b) {
        return a.words != b.words ? a.words > b.words : a.code < b.code;
    });
    return ranked;
}

#include "stores/LanguageUsage.h"

#include <algorithm>

namespace {

struct Name {
    const char* code;
    const char* name;
};

// The languages of India that the Indic engine covers.
constexpr Name kIndicNames[] = {
    {"as", "Assamese"}, {"bn", "Bengali"},   {"brx", "Bodo"},     {"doi", "Dogri"},
    {"gu", "Gujarati"}, {"hi", "Hindi"},     {"kn", "Kannada"},   {"ks", "Kashmiri"},
    {"kok", "Konkani"}, {"mai", "Maithili"}, {"ml", "Malayalam"}, {"mni", "Manipuri"},
    {"mr", "Marathi"},  {"ne", "Nepali"},    {"or", "Odia"},      {"pa", "Punjabi"},
    {"sa", "Sanskrit"}, {"sat", "Santali"},  {"sd", "Sindhi"},    {"ta", "Tamil"},
    {"te", "Telugu"},   {"ur", "Urdu"},
};

constexpr Name kNonIndicNames[] = {
    {"en", "English"},    {"es", "Spanish"},    {"fr", "French"},     {"de", "German"},
    {"it", "Italian"},    {"pt", "Portuguese"}, {"nl", "Dutch"},      {"ru", "Russian"},
    {"pl", "Polish"},     {"sv", "Swedish"},    {"no", "Norwegian"},  {"da", "Danish"},
    {"fi", "Finnish"},    {"el", "Greek"},      {"cs", "Czech"},      {"hu", "Hungarian"},
    {"ro", "Romanian"},   {"uk", "Ukrainian"},  {"bg", "Bulgarian"},  {"hr", "Croatian"},
    {"sr", "Serbian"},    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"ca", "Catalan"},
    {"gl", "Galician"},   {"eu", "Basque"},     {"cy", "Welsh"},      {"ga", "Irish"},
    {"et", "Estonian"},   {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"sq", "Albanian"},
    {"mk", "Macedonian"}, {"mt", "Maltese"},    {"is", "Icelandic"},  {"be", "Belarusian"},
};

const QHash<QString, QString>& names() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> built;
        // The Indian names come first and win; the two lists share no code.
        for (const Name& entry : kNonIndicNames)
            built.insert(QLatin1String(entry.code), QLatin1String(entry.name));
        for (const Name& entry : kIndicNames)
            built.insert(QLatin1String(entry.code), QLatin1String(entry.name));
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
    std::sort(ranked.begin(), ranked.end(), [](const LanguageUsage& a, const LanguageUsage& b) {
        return a.words != b.words ? a.words > b.words : a.code < b.code;
    });
    return ranked;
}

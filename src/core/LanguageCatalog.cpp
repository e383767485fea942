/*
 * Supplies the dictation languages as three lists, each built on its first use and then shared by
 * reference for the rest of the run. The Indian list is derived from IndicLanguageCode, so a
 * change there shows up here by itself, while the European one comes from the table below.
 */
#include "core/LanguageCatalog.h"

#include "core/IndicLanguageCode.h"

namespace {

// Plain pointers let the table be a compile-time constant; european() makes the QStrings.
struct Name {
    const char* code;
    const char* name;
};

constexpr Name kEuropean[] = {
    {"es", "Spanish"},    {"fr", "French"},     {"de", "German"},     {"it", "Italian"},
    {"pt", "Portuguese"}, {"nl", "Dutch"},      {"ru", "Russian"},    {"pl", "Polish"},
    {"sv", "Swedish"},    {"no", "Norwegian"},  {"da", "Danish"},     {"fi", "Finnish"},
    {"el", "Greek"},      {"cs", "Czech"},      {"hu", "Hungarian"},  {"ro", "Romanian"},
    {"uk", "Ukrainian"},  {"bg", "Bulgarian"},  {"hr", "Croatian"},   {"sr", "Serbian"},
    {"sk", "Slovak"},     {"sl", "Slovenian"},  {"ca", "Catalan"},    {"gl", "Galician"},
    {"eu", "Basque"},     {"cy", "Welsh"},      {"ga", "Irish"},      {"et", "Estonian"},
    {"lv", "Latvian"},    {"lt", "Lithuanian"}, {"sq", "Albanian"},   {"mk", "Macedonian"},
    {"mt", "Maltese"},    {"is", "Icelandic"},  {"be", "Belarusian"},
};

// With 1 English and 22 Indian entries this makes the 58 of the whole catalogue, so a language
// added to the table needs this number changed as well.
static_assert(std::size(kEuropean) == 35);

} // namespace

namespace LanguageCatalog {

const QList<LanguageEntry>& english() {
    static const QList<LanguageEntry> entries{{QStringLiteral("en"), QStringLiteral("English")}};
    return entries;
}

const QList<LanguageEntry>& indian() {
    // The lambda runs once, and the language guarantees that even when several threads make the
    // first call together.
    static const QList<LanguageEntry> entries = [] {
        QList<LanguageEntry> built;
        for (const IndicLanguageCode language : IndicLanguageCode::allCases())
            built.append({language.rawValue(), language.displayName()});
        return built;
    }();
    return entries;
}

const QList<LanguageEntry>& european() {
    static const QList<LanguageEntry> entries = [] {
        QList<LanguageEntry> built;
        // QLatin1String reads one byte as one character, which suits these names because they are
        // plain ASCII.
        for (const Name& name : kEuropean)
            built.append({QLatin1String(name.code), QLatin1String(name.name)});
        return built;
    }();
    return entries;
}

} // namespace LanguageCatalog

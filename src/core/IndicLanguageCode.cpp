/*
 * Converts between a language's code, its English name and its enum value. The enum value doubles
 * as the index into kEntries, so the table and the enum must keep the same order: hi has the value
 * 5, and kEntries[5] is {"hi", "Hindi"}.
 */
#include "core/IndicLanguageCode.h"

#include <QHash>

#include <utility>

namespace {

struct Entry {
    const char* code;
    const char* name;
};

constexpr Entry kEntries[] = {
    {"as", "Assamese"}, {"bn", "Bengali"},   {"brx", "Bodo"},     {"doi", "Dogri"},
    {"gu", "Gujarati"}, {"hi", "Hindi"},     {"kn", "Kannada"},   {"ks", "Kashmiri"},
    {"kok", "Konkani"}, {"mai", "Maithili"}, {"ml", "Malayalam"}, {"mni", "Manipuri"},
    {"mr", "Marathi"},  {"ne", "Nepali"},    {"or", "Odia"},      {"pa", "Punjabi"},
    {"sa", "Sanskrit"}, {"sat", "Santali"},  {"sd", "Sindhi"},    {"ta", "Tamil"},
    {"te", "Telugu"},   {"ur", "Urdu"},
};

// This checks the number of entries only; two swapped rows would still compile and give wrong
// codes and names.
static_assert(std::size(kEntries) == 22);

} // namespace

// The class has no default constructor, so the array is filled within its initializer: the indexes
// 0 to 21 are each cast to a Case.
const std::array<IndicLanguageCode, 22>& IndicLanguageCode::allCases() {
    static const auto cases = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::array<IndicLanguageCode, 22>{IndicLanguageCode(static_cast<Case>(I))...};
    }
    (std::make_index_sequence<22>());
    return cases;
}

std::optional<IndicLanguageCode> IndicLanguageCode::fromRawValue(const QString& rawValue) {
    // Built once, on the first call, by turning the table round: code to index.
    static const QHash<QString, Case> byCode = [] {
        QHash<QString, Case> built;
        for (std::size_t i = 0; i < std::size(kEntries); ++i)
            built.insert(QLatin1String(kEntries[i].code), static_cast<Case>(i));
        return built;
    }();
    const auto found = byCode.constFind(rawValue);
    if (found == byCode.cend())
        return std::nullopt;
    return IndicLanguageCode(*found);
}

QString IndicLanguageCode::rawValue() const {
    return QLatin1String(kEntries[m_case].code);
}

QString IndicLanguageCode::displayName() const {
    return QLatin1String(kEntries[m_case].name);
}

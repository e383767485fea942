#pragma once

#include "core/LanguageCatalog.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The groups in which the pickers show languages. The raw values are stored in the settings
// ("spokenLanguageGroups"), so they are a persisted format.
class LanguageGroup {
public:
    enum Case {
        english,
        indian,
        european,
    };

    constexpr LanguageGroup(Case value)
        : m_case(value) {}

    [[nodiscard]] constexpr Case value() const { return m_case; }

    // Every group, in declaration order.
    static const std::array<LanguageGroup, 3>& allCases();

    // "english", "indian" or "european" exactly; anything else gives nothing.
    static std::optional<LanguageGroup> fromRawValue(const QString& rawValue);
    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString id() const { return rawValue(); }

    // The group's languages in picker order.
    [[nodiscard]] const QList<LanguageEntry>& languageEntries() const;

    friend constexpr bool operator==(const LanguageGroup&, const LanguageGroup&) = default;

private:
    Case m_case;
};

inline size_t qHash(const LanguageGroup& group, size_t seed = 0) noexcept {
    return qHash(static_cast<int>(group.value()), seed);
}

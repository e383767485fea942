#pragma once

#include <QString>

#include <array>
#include <optional>

// The 22 languages of India that the Indic engine covers, each with its code and English name.
// Whether a code is one of them decides which on-device engine a dictation needs.
class IndicLanguageCode {
public:
    enum Case {
        as,
        bn,
        brx,
        doi,
        gu,
        hi,
        kn,
        ks,
        kok,
        mai,
        ml,
        mni,
        mr,
        ne,
        or_,
        pa,
        sa,
        sat,
        sd,
        ta,
        te,
        ur,
    };

    constexpr IndicLanguageCode(Case value)
        : m_case(value) {}

    [[nodiscard]] constexpr Case value() const { return m_case; }

    // Every language, in declaration order.
    static const std::array<IndicLanguageCode, 22>& allCases();

    // Exactly one of the 22 codes (case-sensitive, no aliases, no region suffix); anything else
    // gives nothing.
    static std::optional<IndicLanguageCode> fromRawValue(const QString& rawValue);

    [[nodiscard]] QString rawValue() const;
    [[nodiscard]] QString displayName() const;

    friend constexpr bool operator==(const IndicLanguageCode&, const IndicLanguageCode&) = default;

private:
    Case m_case;
};

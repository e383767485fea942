/*
 * Chooses an engine for an optional language code. Indian codes are settled first, without any
 * look at installed models; other codes go through one of two ranked Whisper lists, where
 * firstInstalled() stops at the first hit.
 */
#include "transcription/LanguageEngineRouter.h"

#include "core/IndicLanguageCode.h"

#include <array>

namespace {

// Three of these variants are absent from the multilingual list, so only "en" can select them.
constexpr std::array<WhisperKitModel::Case, 7> kEnglishPreference{
    WhisperKitModel::distilLargeV3TurboCompressed,
    WhisperKitModel::distilLargeV3,
    WhisperKitModel::largeV3TurboV20240930Compressed,
    WhisperKitModel::largeV3Turbo,
    WhisperKitModel::largeV3,
    WhisperKitModel::smallEN,
    WhisperKitModel::base,
};

constexpr std::array<WhisperKitModel::Case, 4> kMultilingualPreference{
    WhisperKitModel::largeV3TurboV20240930Compressed,
    WhisperKitModel::largeV3Turbo,
    WhisperKitModel::largeV3,
    WhisperKitModel::base,
};

template <std::size_t N>
RequiredEngine firstInstalled(const std::array<WhisperKitModel::Case, N>& preference,
                              const LanguageEngineRouter::InstalledCheck& isInstalled) {
    for (const WhisperKitModel::Case model : preference) {
        if (isInstalled(model))
            return RequiredEngine::whisper(model);
    }
    // Nothing is installed, so the top choice is named; front() needs a list that is not empty.
    return RequiredEngine::whisper(preference.front());
}

} // namespace

namespace LanguageEngineRouter {

RequiredEngine required(const std::optional<QString>& languageCode,
                        const InstalledCheck& isInstalled) {
    if (languageCode && IndicLanguageCode::fromRawValue(*languageCode))
        return RequiredEngine::indicConformer();
    // Calling an empty std::function would throw, hence the default.
    const InstalledCheck check =
        isInstalled ? isInstalled : [](WhisperKitModel model) { return model.isInstalled(); };
    // An absent code never equals "en" and takes the multilingual list.
    if (languageCode == QStringLiteral("en"))
        return firstInstalled(kEnglishPreference, check);
    return firstInstalled(kMultilingualPreference, check);
}

} // namespace LanguageEngineRouter

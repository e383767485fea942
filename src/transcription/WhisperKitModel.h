#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The ggml file that holds one model variant in the hub's Whisper repository.
struct WhisperModelFile {
    QString fileName;  // name in the repository and on disk
    qint64 size = 0;   // exact byte size
    QByteArray sha256; // lower-case hex digest of the whole file
};

// The closed catalogue of on-device Whisper model variants. The raw value is the persisted
// identifier of a variant (settings store it); each variant maps to one ggml file, kept under
// "~/.local/share/MRV Mac App/models/whisper/".
class WhisperKitModel {
public:
    enum Case {
        largeV3TurboV20240930Compressed,
        largeV3Turbo,
        largeV3,
        distilLargeV3TurboCompressed,
        distilLargeV3,
        smallEN,
        base,
    };

    constexpr WhisperKitModel(Case value)
        : m_case(value) {}

    [[nodiscard]] constexpr Case value() const { return m_case; }

    // Every variant, in declaration order.
    static const std::array<WhisperKitModel, 7>& allCases();

    // Exactly one of the seven raw values (case-sensitive); anything else gives nothing.
    static std::optional<WhisperKitModel> fromRawValue(const QString& rawValue);
    [[nodiscard]] QString rawValue() const;

    // The pinned ggml file of this variant.
    [[nodiscard]] WhisperModelFile modelFile() const;

    // The folder holding the model files, created private to the user; nothing when it cannot
    // be created.
    static std::optional<QString> modelsFolder();

    // Where this variant's file lies when installed; nothing without a models folder.
    [[nodiscard]] std::optional<QString> expectedModelFile() const;

    // True when the file exists, has exactly the expected size and starts with the ggml magic.
    // Never fails: every file-system failure counts as incomplete.
    static bool isCompleteModelFile(const QString& path, qint64 expectedSize);

    // Computed afresh on every call from the file on disk.
    [[nodiscard]] bool isInstalled() const;

    friend constexpr bool operator==(const WhisperKitModel&, const WhisperKitModel&) = default;

private:
    Case m_case;
};

std::size_t qHash(const WhisperKitModel& model, std::size_t seed = 0) noexcept;

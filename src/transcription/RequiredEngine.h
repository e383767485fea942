#pragma once

#include "transcription/WhisperKitModel.h"

#include <optional>

// The on-device engine a language needs: a Whisper model, or the Indic Conformer engine.
class RequiredEngine {
public:
    static RequiredEngine whisper(WhisperKitModel model) { return RequiredEngine(model); }
    static RequiredEngine indicConformer() { return RequiredEngine(std::nullopt); }

    [[nodiscard]] bool isIndicConformer() const { return !m_model.has_value(); }
    // The Whisper model; nothing for the Indic engine.
    [[nodiscard]] std::optional<WhisperKitModel> whisperModel() const { return m_model; }

    friend bool operator==(const RequiredEngine&, const RequiredEngine&) = default;

private:
    explicit RequiredEngine(std::optional<WhisperKitModel> model)
        : m_model(model) {}

    std::optional<WhisperKitModel> m_model;
};

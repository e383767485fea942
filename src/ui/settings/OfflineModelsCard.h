#pragma once

#include "transcription/WhisperKitModel.h"

#include <QWidget>

#include <optional>

class AppSettings;
class IndicModelInstaller;
class LocalWhisperService;
class ModelBlock;

// The "Offline models" control of the languages pane: the Whisper model the dictation language
// needs (only when it needs one) and the Indic model bundle, each with its status and download.
// It stores nothing: every change of the language or of the two services' states shows again.
// Downloads belong to the services, so they go on when the window closes.
class OfflineModelsCard : public QWidget {
    Q_OBJECT
public:
    OfflineModelsCard(AppSettings& settings, LocalWhisperService& whisper,
                      IndicModelInstaller& indic, QWidget* parent = nullptr);

    [[nodiscard]] ModelBlock* whisperBlock() const { return m_whisper; }
    [[nodiscard]] ModelBlock* indicBlock() const { return m_indic; }
    // The Whisper model the block stands for; none while the language needs the Indic model.
    [[nodiscard]] std::optional<WhisperKitModel> whisperModel() const { return m_model; }

private:
    void refresh();

    AppSettings& m_settings;
    LocalWhisperService& m_service;
    IndicModelInstaller& m_installer;
    ModelBlock* m_whisper;
    ModelBlock* m_indic;
    std::optional<WhisperKitModel> m_model;
};

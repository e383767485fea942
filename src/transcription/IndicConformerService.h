#pragma once

#include "transcription/TranscriptionEngine.h"

#include <QObject>

// The on-device engine for the Indian languages. This build runs no Indic inference: the engine
// stays failed, and every transcription fails with a message that sends the user to cloud
// transcription.
class IndicConformerService : public QObject, public TranscriptionEngine {
    Q_OBJECT
public:
    struct LoadState {
        enum class Kind { failed, notLoaded, loading, ready };
        Kind kind = Kind::notLoaded;
        QString reason; // failed only

        bool operator==(const LoadState&) const = default;
    };

    static IndicConformerService& shared();

    IndicConformerService();

    [[nodiscard]] const LoadState& state() const { return m_state; }

    QCoro::Task<TranscriptionResult> transcribe(QString audioFilePath,
                                                std::optional<QString> language,
                                                CancellationToken cancel) override;

private:
    LoadState m_state;
};

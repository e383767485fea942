/*
 * Provides a transcription engine that runs no inference: its load state is set to failed at
 * construction, nothing here changes it, and transcribe() answers with a failure without looking
 * at its arguments.
 */
#include "transcription/IndicConformerService.h"

#include "transcription/IndicEngineError.h"

IndicConformerService& IndicConformerService::shared() {
    // Created on the first call and never deleted, so its destructor does not run during static
    // teardown at exit.
    static IndicConformerService* const instance = new IndicConformerService();
    return *instance;
}

IndicConformerService::IndicConformerService()
    : m_state{LoadState::Kind::failed,
              QStringLiteral("On-device Indic model isn't available in this build.")} {}

QCoro::Task<TranscriptionResult> IndicConformerService::transcribe(QString, std::optional<QString>,
                                                                   CancellationToken) {
    const IndicEngineError error(
        IndicEngineError::Kind::notImplemented,
        QStringLiteral("On-device Indic transcription isn't available in this build. Use cloud "
                       "transcription instead."));
    co_return TranscriptionResult{
        std::nullopt,
        TranscriptionFailure{TranscriptionFailure::Kind::failed, error.errorDescription()}};
}

#pragma once

#include "whisper/WhisperRecognizer.h"

// Creates GgmlWhisperRecognizer instances from ggml model files (f32, f16, q8_0, q5_0, q5_1
// tensors; 80 or 128 mels).
class GgmlWhisperRecognizerFactory : public WhisperRecognizerFactory {
public:
    // `threads` 0 means one per core.
    explicit GgmlWhisperRecognizerFactory(int threads = 0);

    Created create(const QString& modelFilePath) override;

private:
    int m_threads;
};

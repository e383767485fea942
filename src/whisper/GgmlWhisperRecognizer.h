#pragma once

#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperEncoder.h"
#include "whisper/WhisperMelFeatures.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperRecognizer.h"
#include "whisper/WhisperThreadPool.h"
#include "whisper/WhisperTokenizer.h"

#include <memory>

// A Whisper model loaded from a ggml file, run on the CPU.
class GgmlWhisperRecognizer : public WhisperRecognizer {
public:
    // `threads` is the number of threads of the forward pass (at least 1).
    GgmlWhisperRecognizer(std::unique_ptr<WhisperModel> model, WhisperTokenizer tokenizer,
                          std::vector<float> melFilters, int threads);

    Result transcribe(const std::vector<float>& samples, const WhisperDecodingOptions& options,
                      const CancellationToken& cancel) override;

private:
    std::unique_ptr<WhisperModel> m_model;
    WhisperTokenizer m_tokenizer;
    WhisperThreadPool m_pool;
    WhisperMelFeatures m_mel;
    WhisperEncoder m_encoder;
    WhisperDecoder m_decoder;
};

#pragma once

#include "core/CancellationToken.h"
#include "whisper/WhisperRecognizer.h"

#include <QString>

#include <optional>
#include <random>
#include <vector>

class WhisperDecoder;
class WhisperTokenizer;

// One decoding pass over a window at one temperature.
struct WhisperDecodingAttempt {
    std::vector<int> tokens; // text tokens, without the end of text
    double temperature = 0.0;
    double averageLogProb = 0.0; // over the tokens and the end of text
    double firstTokenLogProb = 0.0;
    double compressionRatio = 0.0;
    double noSpeechProbability = 0.0;
};

// Decodes the text of one 30 s window whose audio is set on the decoder: the transcribe task
// without timestamps, greedy at the first temperature, then again at each higher temperature
// (top-k sampling) while the result looks like a failure, unless the window is silence. Blank
// output at the start, special and timestamp tokens are suppressed.
class WhisperWindowDecoder {
public:
    WhisperWindowDecoder(WhisperDecoder& decoder, const WhisperTokenizer& tokenizer);

    // The most likely language token of the window, from the logits after the start token.
    [[nodiscard]] std::optional<int> detectLanguage();

    // One pass at `temperature`; nothing when cancelled.
    [[nodiscard]] std::optional<WhisperDecodingAttempt>
    attempt(std::optional<int> languageToken, double temperature,
            const WhisperDecodingOptions& options, const CancellationToken& cancel);

    struct Outcome {
        WhisperDecodingAttempt attempt;
        bool noSpeech = false; // the window is silence; its text is dropped
    };
    // The passes with temperature fallback; nothing when cancelled.
    [[nodiscard]] std::optional<Outcome> decode(std::optional<int> languageToken,
                                                const WhisperDecodingOptions& options,
                                                const CancellationToken& cancel);

    // len(text) / len(zlib-compressed text), the repetition measure of Whisper.
    static double compressionRatio(const std::string& text);

private:
    void suppress(std::vector<float>& logits, bool first,
                  const WhisperDecodingOptions& options) const;
    int pick(const std::vector<float>& logits, double temperature, int topK);

    WhisperDecoder& m_decoder;
    const WhisperTokenizer& m_tokenizer;
    std::mt19937 m_random{0x5eed};
};

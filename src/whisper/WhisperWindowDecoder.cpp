/*
 * Turns one window into text by feeding tokens to the decoder one at a time and scoring what comes
 * back. decode() calls attempt() at rising temperatures until the scores pass, and each attempt
 * resets the shared decoder, feeds the prompt, then alternates suppress(), pick() and forward().
 * The random generator lives on between attempts, so a sampled result depends on the draws made
 * before it.
 */
#include "whisper/WhisperWindowDecoder.h"

#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperKernels.h"
#include "whisper/WhisperTokenizer.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

constexpr float Suppressed = -std::numeric_limits<float>::infinity();

double logSumExp(const std::vector<float>& logits) {
    return WhisperKernels::logSumExp(logits.data(), static_cast<int>(logits.size()));
}

} // namespace

WhisperWindowDecoder::WhisperWindowDecoder(WhisperDecoder& decoder,
                                           const WhisperTokenizer& tokenizer)
    : m_decoder(decoder)
    , m_tokenizer(tokenizer) {}

std::optional<int> WhisperWindowDecoder::detectLanguage() {
    // An English-only model has no language tokens to compare, so there is no answer.
    if (m_tokenizer.languageCount() == 0)
        return std::nullopt;
    m_decoder.reset();
    const int start = m_tokenizer.startOfTranscript();
    std::vector<float> hidden;
    std::vector<float> logits;
    if (!m_decoder.forward(&start, 1, hidden))
        return std::nullopt;
    m_decoder.logits(hidden.data(), logits);
    // The position in the logits is the token number, and the languages directly follow the start
    // token, so the distance from begin() is the language token itself.
    const auto first = logits.begin() + start + 1;
    return static_cast<int>(std::max_element(first, first + m_tokenizer.languageCount()) -
                            logits.begin());
}

void WhisperWindowDecoder::suppress(std::vector<float>& logits, bool first,
                                    const WhisperDecodingOptions& options) const {
    // Everything after end of text is a special, language or timestamp token.
    std::fill(logits.begin() + m_tokenizer.endOfText() + 1, logits.end(), Suppressed);
    // Ruling out end of text along with the space forces the first step to produce some text.
    if (first && options.suppressBlank) {
        logits[static_cast<size_t>(m_tokenizer.endOfText())] = Suppressed;
        if (const auto blank = m_tokenizer.blank())
            logits[static_cast<size_t>(*blank)] = Suppressed;
    }
}

int WhisperWindowDecoder::pick(const std::vector<float>& logits, double temperature, int topK) {
    // The greedy path draws no random number, so it leaves m_random as it was.
    if (temperature <= 0.0 || topK <= 1)
        return static_cast<int>(std::max_element(logits.begin(), logits.end()) - logits.begin());
    const int k = std::min<int>(topK, static_cast<int>(logits.size()));
    std::vector<int> order(logits.size());
    std::iota(order.begin(), order.end(), 0);
    std::partial_sort(order.begin(), order.begin() + k, order.end(),
                      [&](int a, int b) { return logits[a] > logits[b]; });
    std::vector<double> weights(static_cast<size_t>(k));
    // Subtracting the best logit keeps the exponents at or below zero, so exp() cannot overflow.
    // Logits 5 and 3 at temperature 0.5 give weights 1 and exp(-4), about 0.018; a suppressed
    // token gets 0.
    const double top = logits[static_cast<size_t>(order[0])];
    for (int i = 0; i < k; ++i)
        weights[i] = std::exp((logits[static_cast<size_t>(order[i])] - top) / temperature);
    std::discrete_distribution<int> distribution(weights.begin(), weights.end());
    return order[static_cast<size_t>(distribution(m_random))];
}

std::optional<WhisperDecodingAttempt>
WhisperWindowDecoder::attempt(std::optional<int> languageToken, double temperature,
                              const WhisperDecodingOptions& options,
                              const CancellationToken& cancel) {
    std::vector<int> prompt{m_tokenizer.startOfTranscript()};
    if (m_tokenizer.isMultilingual()) {
        if (languageToken)
            prompt.push_back(*languageToken);
        prompt.push_back(m_tokenizer.transcribe());
    }
    prompt.push_back(m_tokenizer.noTimestamps());

    WhisperDecodingAttempt result;
    result.temperature = temperature;
    m_decoder.reset();
    std::vector<float> hidden;
    std::vector<float> logits;
    // A failed prompt gives an attempt without tokens and with zero scores; nullopt is kept for
    // cancellation.
    if (!m_decoder.forward(prompt.data(), static_cast<int>(prompt.size()), hidden))
        return result;
    m_decoder.logits(hidden.data(), logits);
    // The no-speech probability is read after the start token alone, the first row of hidden, and
    // before suppress() rules that token out.
    const double startNorm = logSumExp(logits);
    result.noSpeechProbability =
        std::exp(logits[static_cast<size_t>(m_tokenizer.noSpeech())] - startNorm);
    // hidden holds one row for each prompt token. With four tokens the last row, which predicts
    // the first text token, starts at 3 * state.
    const size_t state = hidden.size() / prompt.size();
    m_decoder.logits(hidden.data() + (prompt.size() - 1) * state, logits);

    double sumLogProb = 0.0;
    for (int step = 0; step < options.sampleLength; ++step) {
        if (cancel.isCancelled())
            return std::nullopt;
        suppress(logits, step == 0, options);
        const int token = pick(logits, temperature, options.topK);
        // The score uses logits not divided by the temperature, so attempts at different
        // temperatures compare against the same thresholds.
        const double logProb = logits[static_cast<size_t>(token)] - logSumExp(logits);
        sumLogProb += logProb;
        if (step == 0)
            result.firstTokenLogProb = logProb;
        if (token == m_tokenizer.endOfText())
            break;
        result.tokens.push_back(token);
        if (!m_decoder.forward(&token, 1, hidden))
            break;
        m_decoder.logits(hidden.data(), logits);
    }
    // The extra one stands for the end of text: three tokens and the end summing to -1.0 average
    // -0.25.
    result.averageLogProb = sumLogProb / static_cast<double>(result.tokens.size() + 1);
    result.compressionRatio = compressionRatio(m_tokenizer.bytes(result.tokens));
    return result;
}

std::optional<WhisperWindowDecoder::Outcome>
WhisperWindowDecoder::decode(std::optional<int> languageToken,
                             const WhisperDecodingOptions& options,
                             const CancellationToken& cancel) {
    std::optional<WhisperDecodingAttempt> last;
    // The loop runs at least once, so `last` is set after it. From 0 in steps of 0.2 with five
    // fallbacks, the passes run at 0, 0.2 and so on up to 1.0.
    for (int i = 0; i <= std::max(0, options.temperatureFallbackCount); ++i) {
        const double temperature =
            std::min(1.0, options.temperature + i * options.temperatureIncrement);
        last = attempt(languageToken, temperature, options, cancel);
        if (!last)
            return std::nullopt;
        const bool failed = last->compressionRatio > options.compressionRatioThreshold ||
                            last->averageLogProb < options.logProbThreshold ||
                            last->firstTokenLogProb < options.firstTokenLogProbThreshold;
        // A probably silent window is not retried. When the passes run out, the last one is kept
        // even if it failed.
        if (!failed || last->noSpeechProbability > options.noSpeechThreshold)
            break;
    }
    const bool noSpeech = last->noSpeechProbability > options.noSpeechThreshold &&
                          last->averageLogProb < options.logProbThreshold;
    return Outcome{*last, noSpeech};
}

double WhisperWindowDecoder::compressionRatio(const std::string& text) {
    // Zero keeps an empty result from counting as repetitive under a positive threshold.
    if (text.empty())
        return 0.0;
    // qCompress puts the four-byte length before the zlib stream.
    const QByteArray compressed =
        qCompress(reinterpret_cast<const uchar*>(text.data()), static_cast<qsizetype>(text.size()));
    return static_cast<double>(text.size()) / static_cast<double>(compressed.size() - 4);
}

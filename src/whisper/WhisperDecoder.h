#pragma once

#include "whisper/WhisperAudioAttention.h"
#include "whisper/WhisperGemm.h"

#include <vector>

class WhisperThreadPool;
struct WhisperModel;

// The text decoder: token embedding plus learned positions, pre-norm blocks of causal
// self-attention (keys and values cached across steps), cross-attention over the encoder output
// (its keys and values computed once per window), an MLP, the final norm, and logits against
// the token embedding.
class WhisperDecoder {
public:
    WhisperDecoder(const WhisperModel& model, WhisperThreadPool& pool);

    // Computes the cross-attention keys and values of a window's encoder output
    // [audioContext × audioState] and empties the self-attention cache.
    void setAudio(const std::vector<float>& encoderOutput);
    // Frees the audio's keys and values and the self-attention cache (tens of megabytes for
    // large models) while the next window is encoded; setAudio() makes them again.
    void releaseAudio();

    // Empties the self-attention cache, so the next tokens start at position 0.
    void reset();

    [[nodiscard]] int position() const { return m_position; }

    // Feeds tokens at the next positions and gives their final hidden states
    // [count × textState]. Fails (gives false) when they would pass the text context, or
    // without audio.
    bool forward(const int* tokens, int count, std::vector<float>& hidden);

    // Logits over the vocabulary for one hidden state.
    void logits(const float* hidden, std::vector<float>& out) const;

    // Bytes that the next one-token forward() and its logits() read from memory: every weight of
    // the decoder, the audio's keys and values, and the self-attention cache up to the new
    // position.
    [[nodiscard]] size_t stepBytes() const;

private:
    const WhisperModel& m_model;
    WhisperThreadPool& m_pool;
    int m_position = 0;
    std::vector<WhisperAudioAttention> m_cross;
    // In huge pages where the system grants them (WhisperGemm::CacheLineAllocator), as every
    // token reads them from memory.
    std::vector<WhisperGemm::Floats> m_selfKeys;
    std::vector<WhisperGemm::Floats> m_selfValues;
    WhisperGemm::Floats m_scores;
    std::vector<float> m_crossScratch;
};

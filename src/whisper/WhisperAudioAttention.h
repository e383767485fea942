#pragma once

#include "whisper/WhisperGemm.h"
#include "whisper/WhisperInstructions.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class WhisperThreadPool;

// The decoder's attention over a window's audio: the keys and values of one layer, computed once
// per window, kept in f16 in the layout the attention reads them in, and the attention of a few
// query rows over all of them. Per head, the keys lie as panels of PanelFrames frames (each
// dimension's values of the panel's frames side by side: [frame / 8][dimension][8]) and the
// values frame by frame ([frame][dimension]), so that a head's part of the frames is two
// sequential streams.
class WhisperAudioAttention {
public:
    static constexpr int PanelFrames = 8;
    // Frames of one piece of work: its keys and values (32 KB each for 64 values a head) stay in
    // the cache from the scores to the weighted values.
    static constexpr int PartFrames = 256;

    // Keeps keys and values, both [frames × heads · headSize] row-major f32.
    void keep(WhisperThreadPool& pool, const float* keys, const float* values, int frames,
              int heads, int headSize);
    // Frees the keys and values.
    void release();

    [[nodiscard]] int frames() const { return m_frames; }
    // Bytes of keys and values that one query row's attention reads.
    [[nodiscard]] size_t bytes() const;

    // out[nq × heads · headSize] (row stride ldo) = softmax(q · Kᵀ / √headSize) · V per head, for
    // nq query rows of q (row stride ldq). One round of the pool: each piece takes a head's part of
    // the frames and makes its scores, their exponentials and the weighted values for every query
    // while the part's keys and values are in the cache; the piece that finishes a head's last
    // part merges the head's parts, in the same round.
    // `partials` is scratch space (about 30 KB a query row for 20 heads of 64 over 1500 frames).
    void attend(WhisperThreadPool& pool, const float* q, int ldq, int nq, float* out, int ldo,
                std::vector<float>& partials,
                WhisperInstructions instructions = WhisperCpu::instructions()) const;

private:
    [[nodiscard]] int paddedFrames() const;

    WhisperGemm::Halves m_keys;
    WhisperGemm::Halves m_values;
    int m_frames = 0;
    int m_heads = 0;
    int m_headSize = 0;
};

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
// values frame by frame ([frame][dimension]), heads one after another in both, so that a run of
// heads and parts of their frames is one sequential stream of keys and one of values.
class WhisperAudioAttention {
public:
    static constexpr int PanelFrames = 8;
    // Frames of one piece of work, whose exponentials are taken around its own largest score: its
    // keys (32 KB for 64 values a head) stay in the cache from the first query row's scores to the
    // last one's, and its values likewise for the weighted values.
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
    // nq query rows of q (row stride ldq). One round of the pool: each piece takes a run of heads'
    // parts of the frames, makes the scores of all of them for every query, and then their
    // exponentials and weighted values; the piece that finishes a head's last part merges the
    // head's parts, in the same round.
    // `scratch` holds the scores and the parts' results (about 150 KB a query row for 20 heads of
    // 64 over 1500 frames).
    void attend(WhisperThreadPool& pool, const float* q, int ldq, int nq, float* out, int ldo,
                std::vector<float>& scratch,
                WhisperInstructions instructions = WhisperCpu::instructions()) const;

private:
    [[nodiscard]] int paddedFrames() const;

    WhisperGemm::Halves m_keys;
    WhisperGemm::Halves m_values;
    int m_frames = 0;
    int m_heads = 0;
    int m_headSize = 0;
};

#pragma once

#include "audio/PcmBuffer.h"

#include <cstddef>
#include <memory>
#include <vector>

struct SwrContext;

// Converts captured blocks to 16 kHz mono (channels mixed down) with libswresample, as 32-bit
// float or 16-bit signed samples. The resampler keeps its state from block to block, so a
// stream cut into arbitrary blocks converts as one.
class MonoResampler {
public:
    enum class Output { float32, int16 };
    static constexpr int outputRate = 16000;

    // Nothing when libswresample refuses the conversion.
    static std::unique_ptr<MonoResampler> create(int inputRate, int inputChannels, Output output);
    ~MonoResampler();
    MonoResampler(const MonoResampler&) = delete;
    MonoResampler& operator=(const MonoResampler&) = delete;

    // Converts one block of the rate and channel count given at creation. Returns the number
    // of output samples now in data(); negative on a conversion error.
    int convert(const PcmBuffer& input);
    // Hands out what the resampler still holds, at the end of the stream.
    int drain();
    // The converted samples: floats or int16 values, by the output kind.
    const void* data() const { return m_output.data(); }

private:
    MonoResampler(SwrContext* swr, int inputRate, int sampleBytes)
        : m_swr(swr)
        , m_inputRate(inputRate)
        , m_sampleBytes(sampleBytes) {}
    int run(const float* const* planes, int frames);

    SwrContext* m_swr;
    int m_inputRate;
    int m_sampleBytes;
    std::vector<unsigned char> m_output;
    std::vector<const float*> m_planes;
};

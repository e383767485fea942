/*
 * Wraps one SwrContext from set-up to release. convert() and drain() both go through run(), which
 * sizes a shared output buffer and lets libswresample fill it. The samples behind data() are
 * overwritten by later calls, so they must be used or copied first.
 */
#include "audio/MonoResampler.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

std::unique_ptr<MonoResampler> MonoResampler::create(int inputRate, int inputChannels,
                                                     Output output) {
    if (inputRate <= 0 || inputChannels <= 0)
        return nullptr;
    AVChannelLayout inLayout{};
    av_channel_layout_default(&inLayout, inputChannels);
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    const AVSampleFormat format = output == Output::float32 ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
    SwrContext* swr = nullptr;
    // FLTP is planar float, which matches the one plane per channel of PcmBuffer.
    int status = swr_alloc_set_opts2(&swr, &mono, format, outputRate, &inLayout, AV_SAMPLE_FMT_FLTP,
                                     inputRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    if (status >= 0)
        status = swr_init(swr);
    if (status < 0) {
        swr_free(&swr);
        return nullptr;
    }
    return std::unique_ptr<MonoResampler>(
        new MonoResampler(swr, inputRate, av_get_bytes_per_sample(format)));
}

MonoResampler::~MonoResampler() {
    swr_free(&m_swr);
}

int MonoResampler::convert(const PcmBuffer& input) {
    m_planes.resize(static_cast<std::size_t>(input.channels));
    for (int c = 0; c < input.channels; ++c)
        m_planes[static_cast<std::size_t>(c)] = input.channel(c);
    return run(m_planes.data(), static_cast<int>(input.frames));
}

int MonoResampler::drain() {
    // Null input with zero frames tells swr_convert to flush.
    return run(nullptr, 0);
}

int MonoResampler::run(const float* const* planes, int frames) {
    // Makes room for the new frames plus those still held, rounded up: at 48 kHz, 480 new and 16
    // held give 496 * 16000 / 48000, so 166 samples.
    const auto capacity = static_cast<int>(av_rescale_rnd(
        swr_get_delay(m_swr, m_inputRate) + frames, outputRate, m_inputRate, AV_ROUND_UP));
    if (capacity <= 0)
        return 0;
    m_output.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(m_sampleBytes));
    uint8_t* out = m_output.data();
    return swr_convert(m_swr, &out, capacity,
                       reinterpret_cast<const uint8_t**>(const_cast<const float**>(planes)),
                       frames);
}

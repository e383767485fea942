/*
 * Prepares the FFT plan and flat tables from the settings; an unsuitable frame length leaves the
 * plan null, with no error reported.
 */
#include "transcription/MelFilterbankExtractor.h"

extern "C" {
#include <libavutil/tx.h>
}

#include <bit>

namespace {

// Frames longer than this get no FFT plan.
constexpr qint64 maxFftLength = qint64(1) << 16;

} // namespace

MelFilterbankExtractor::MelFilterbankExtractor(PreprocessorConfig config)
    : m_config(std::move(config))
    , m_window(m_config.window) {
    for (const QList<float>& row : std::as_const(m_config.melFilterbank))
        m_melFilterbank.append(row);
    const qint64 length = m_config.nFft;
    if (length < 2 || length > maxFftLength || !std::has_single_bit(quint64(length)))
        return;
    // For 512 samples this gives 9, and the scale below 1/512.
    m_log2N = static_cast<std::uint64_t>(std::countr_zero(quint64(length)));
    m_normalizationScale = 1.0f / static_cast<float>(length);
    const float scale = 1.0f;
    av_tx_fn transform = nullptr;
    if (av_tx_init(&m_fftSetup, &transform, AV_TX_FLOAT_RDFT, 0, static_cast<int>(length), &scale,
                   0) < 0)
        m_fftSetup = nullptr;
}

MelFilterbankExtractor::~MelFilterbankExtractor() {
    // Does nothing for a null plan.
    av_tx_uninit(&m_fftSetup);
}

#pragma once

#include "audio/MonoResampler.h"
#include "audio/PcmBuffer.h"

#include <QByteArray>

#include <functional>
#include <memory>

// Converts captured blocks to 16 kHz 16-bit mono PCM (machine byte order) for a live consumer.
// Used on the capture thread only; the handler runs there too.
class PCMStream {
public:
    using Handler = std::function<void(const QByteArray&)>;

    explicit PCMStream(Handler handler);

    // Hands the converted block to the handler, or nothing when there is nothing to hand on.
    void forward(const PcmBuffer& input);

private:
    Handler m_handler;
    std::unique_ptr<MonoResampler> m_converter;
    bool m_converterTried = false; // built (or not) from the first block, never again
};

#pragma once

#include "audio/AacFileWriter.h"
#include "audio/MonoResampler.h"
#include "audio/PcmBuffer.h"

#include <QMutex>

#include <cstdint>
#include <memory>

// The AAC file of one recording with the converter that feeds it. The capture thread writes
// captured blocks; close() finishes the file. Both take the lock, so a block being written
// when the recording ends is either in the file or not written at all.
class FileBox {
public:
    explicit FileBox(std::unique_ptr<AacFileWriter> file);
    ~FileBox();
    FileBox(const FileBox&) = delete;
    FileBox& operator=(const FileBox&) = delete;

    // Converts the block to 16 kHz mono and appends it. Errors drop the block; they never
    // reach the caller. The converter is built from the first block and kept.
    void write(const PcmBuffer& input);
    // Writes what the converter still holds and finishes the file. Later blocks are dropped.
    void close();

    // Samples in the file so far.
    std::int64_t samplesWritten() const;
    // The converter could not be built for the device's format.
    bool converterFailed() const;

private:
    void append(int count);

    mutable QMutex m_lock;
    std::unique_ptr<AacFileWriter> m_file;
    std::unique_ptr<MonoResampler> m_converter;
    std::int64_t m_samplesWritten = 0;
    bool m_converterTried = false; // built (or not) from the first block, never again
};

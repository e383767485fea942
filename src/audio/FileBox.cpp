/*
 * Runs captured blocks through a resampler built from the first block and appends the result to
 * the AAC file, all under one lock. Closing drains the resampler while the file is still open,
 * finishes the file and then drops it; the empty pointer turns later writes and a second close
 * into no-ops.
 */
#include "audio/FileBox.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFileBox, "com.murvane.mac.Recording")

FileBox::FileBox(std::unique_ptr<AacFileWriter> file)
    : m_file(std::move(file)) {}

FileBox::~FileBox() {
    close();
}

void FileBox::write(const PcmBuffer& input) {
    QMutexLocker locker(&m_lock);
    if (!m_file)
        return;
    if (!m_converterTried) {
        m_converterTried = true;
        m_converter =
            MonoResampler::create(input.sampleRate, input.channels, MonoResampler::Output::float32);
        qCInfo(lcFileBox,
               "FileBox: built converter from sampleRate=%d channels=%d → 16 kHz "
               "AAC mono%s",
               input.sampleRate, input.channels, m_converter ? "" : " (failed)");
    }
    if (!m_converter)
        return;
    append(m_converter->convert(input));
}

void FileBox::close() {
    QMutexLocker locker(&m_lock);
    if (!m_file)
        return;
    if (m_converter)
        append(m_converter->drain());
    if (!m_file->finish())
        qCWarning(lcFileBox) << "FileBox: finishing the audio file failed:" << m_file->error();
    m_file.reset();
}

// Needs the lock held by the caller. Samples that the writer refuses are not counted.
void FileBox::append(int count) {
    if (count <= 0)
        return;
    if (m_file->write(static_cast<const float*>(m_converter->data()),
                      static_cast<std::size_t>(count)))
        m_samplesWritten += count;
}

std::int64_t FileBox::samplesWritten() const {
    QMutexLocker locker(&m_lock);
    return m_samplesWritten;
}

// Stays false until a first block has arrived.
bool FileBox::converterFailed() const {
    QMutexLocker locker(&m_lock);
    return m_converterTried && !m_converter;
}

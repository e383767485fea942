/*
 * Follows captured audio from raw device bytes to a finished file, without a device. makePCMBuffer
 * turns bytes into float samples separated by channel, computeRMS derives the displayed level from
 * them, and FileBox resamples blocks to 16 kHz mono and hands them to the AAC writer it owns. The
 * tests build their input with the small helpers below, and the last one reads the written file
 * back.
 */
#include "audio/AacFileWriter.h"
#include "audio/AudioFileInfo.h"
#include "audio/CaptureDelegate.h"
#include "audio/FileBox.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Copies the samples in the machine's own byte order, as a capture device would deliver them.
template <typename T> QByteArray bytesOf(const std::vector<T>& samples) {
    return QByteArray(reinterpret_cast<const char*>(samples.data()),
                      static_cast<qsizetype>(samples.size() * sizeof(T)));
}

QAudioFormat formatOf(int rate, int channels, QAudioFormat::SampleFormat sampleFormat) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(sampleFormat);
    return format;
}

PcmBuffer monoBlock(std::vector<float> samples) {
    PcmBuffer buffer;
    buffer.sampleRate = 16000;
    buffer.channels = 1;
    // Must be read before the move below, which leaves the vector without its samples.
    buffer.frames = samples.size();
    buffer.samples = std::move(samples);
    return buffer;
}

} // namespace

class TestCapturePipeline : public QObject {
    Q_OBJECT
private slots:
    void int16BecomesFloat() {
        const std::vector<std::int16_t> samples{32767, -32768, 0};
        // The byte array is a temporary that dies at the end of this statement. The buffer is read
        // afterwards, so it must hold its own copy of the samples.
        const auto buffer = CaptureDelegate::makePCMBuffer(bytesOf(samples).constData(), 6,
                                                           formatOf(16000, 1, QAudioFormat::Int16));
        QVERIFY(buffer);
        QCOMPARE(buffer->frames, std::size_t(3));
        QCOMPARE(buffer->channel(0)[0], 1.0f);
        // Both signs are divided by 32767, so the lowest value lands just below -1.
        QCOMPARE(buffer->channel(0)[1], -32768.0f / 32767.0f);
        QCOMPARE(buffer->channel(0)[2], 0.0f);
    }

    void interleavedChannelsAreSeparated() {
        // Left and right alternate: 24 bytes are six floats or three frames, with 0.1, 0.2, 0.3 on
        // the left.
        const std::vector<float> samples{0.1f, -0.1f, 0.2f, -0.2f, 0.3f, -0.3f};
        const auto buffer = CaptureDelegate::makePCMBuffer(bytesOf(samples).constData(), 24,
                                                           formatOf(48000, 2, QAudioFormat::Float));
        QVERIFY(buffer);
        QCOMPARE(buffer->frames, std::size_t(3));
        QCOMPARE(buffer->channel(0)[2], 0.3f);
        QCOMPARE(buffer->channel(1)[0], -0.1f);
        // The level comes from the first channel only.
        QCOMPARE(computeRMS(*buffer), computeRMS(monoBlock({0.1f, 0.2f, 0.3f})));
    }

    void noWholeFrameGivesNothing() {
        const std::vector<std::int16_t> samples{1};
        // A stereo frame of 16-bit samples takes 4 bytes, so 2 bytes are half a frame.
        QVERIFY(!CaptureDelegate::makePCMBuffer(bytesOf(samples).constData(), 2,
                                                formatOf(16000, 2, QAudioFormat::Int16)));
        QVERIFY(
            !CaptureDelegate::makePCMBuffer(nullptr, 0, formatOf(16000, 1, QAudioFormat::Int16)));
    }

    void levelMapsLoudness_data() {
        QTest::addColumn<float>("amplitude");
        QTest::addColumn<float>("level");
        QTest::newRow("silence") << 0.0f << 0.0f;
        // The rows fit a level of 3 times the square root of the RMS, capped at 1: 0.01 gives 3 *
        // 0.1 = 0.3, and 1/9 is where the cap is reached.
        QTest::newRow("rms 0.01") << 0.01f << 0.3f;
        QTest::newRow("rms 1/9") << 1.0f / 9 << 1.0f;
        QTest::newRow("full scale") << 1.0f << 1.0f;
    }
    void levelMapsLoudness() {
        QFETCH(float, amplitude);
        QFETCH(float, level);
        // A constant signal's RMS is its amplitude.
        const auto computed = computeRMS(monoBlock(std::vector<float>(512, amplitude)));
        QVERIFY(computed);
        QVERIFY2(std::abs(*computed - level) < 1e-4f, qPrintable(QString::number(*computed)));
        // With no samples there is no mean to take, so the result is empty and not a level of 0.
        QVERIFY(!computeRMS(monoBlock({})));
    }

    // 48 kHz stereo in odd-sized blocks comes out as one continuous 16 kHz mono stream;
    // nothing is written once the file is closed.
    void fileBoxResamplesAcrossBlocks() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.m4a"));
        QString error;
        auto writer = AacFileWriter::create(path, &error);
        QVERIFY2(writer, qPrintable(error));
        FileBox box(std::move(writer));

        const int rate = 48000;
        std::size_t done = 0;
        while (done < std::size_t(2 * rate)) {
            PcmBuffer block;
            block.sampleRate = rate;
            block.channels = 2;
            // 48 kHz to 16 kHz is 3 to 1, and 1021 doesn't divide by 3, so the resampler has to
            // carry a remainder from block to block.
            block.frames = 1021;
            block.samples.resize(block.frames * 2);
            for (std::size_t j = 0; j < block.frames; ++j) {
                // The phase runs on from the frames already written, so the tone has no jump
                // between blocks.
                const float s = 0.5f * std::sin(2 * std::numbers::pi_v<float> * 440.0f *
                                                float(done + j) / float(rate));
                block.channel(0)[j] = s;
                block.channel(1)[j] = s;
            }
            box.write(block);
            done += block.frames;
        }
        box.close();
        // One more second after closing. If it were counted or written, the checks below would be
        // off by far more than 0.01 s.
        box.write(monoBlock(std::vector<float>(16000, 0.5f)));
        // Whole blocks overshoot 2 s: 95 blocks are 96995 frames, or about 2.02 s.
        const double expected = double(done) / rate;
        QVERIFY(std::abs(double(box.samplesWritten()) / 16000.0 - expected) < 0.01);
        const double duration = AudioFileInfo::duration(path).value_or(0);
        QVERIFY2(std::abs(duration - expected) < 0.01, qPrintable(QString::number(duration)));
    }
};

QTEST_GUILESS_MAIN(TestCapturePipeline)
#include "tst_CapturePipeline.moc"

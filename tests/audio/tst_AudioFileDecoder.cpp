/*
 * Checks that decodeMono16k turns a file into 16 kHz mono float samples, and that it reports a
 * specific error with input it can't use. Good inputs are made by running ffmpeg on an 11-second
 * speech recording, bad ones by writing raw bytes, each into a temporary directory that goes with
 * the test. Length is judged by sample count over 16000, which shows a wrong rate or a mix-down
 * error at once. The tests of header values also ask AudioFileInfo::duration about the same file,
 * since both readers must refuse it.
 */
#include "audio/AudioFileDecoder.h"
#include "audio/AudioFileInfo.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <sys/resource.h>

class TestAudioFileDecoder : public QObject {
    Q_OBJECT
private slots:
    // QTest runs the slot of the same name without _data once for each row added here.
    void decodesEveryImportFormatTo16kMono_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("codecArguments");
        // Two channels at a rate that is no whole multiple of 16000, so this row needs both mixing
        // down and resampling.
        QTest::newRow("wav 44.1k stereo") << "wav" << QStringList{"-ac", "2", "-ar", "44100"};
        QTest::newRow("mp3") << "mp3" << QStringList{"-ar", "44100"};
        QTest::newRow("m4a aac") << "m4a" << QStringList{"-c:a", "aac", "-ar", "48000"};
        QTest::newRow("flac") << "flac" << QStringList{};
        QTest::newRow("ogg vorbis") << "ogg" << QStringList{"-c:a", "libvorbis"};
    }
    void decodesEveryImportFormatTo16kMono() {
        QFETCH(QString, extension);
        QFETCH(QStringList, codecArguments);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("speech.") + extension);
        // ffmpeg applies options to the next file named, so the codec arguments must stand between
        // the input and the output.
        QVERIFY(
            TestSupport::runFfmpeg(QStringList{"-i", TestSupport::testData("speech-en-11s.wav")} +
                                   codecArguments + QStringList{file}));

        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY2(!decoded.failure, qPrintable(decoded.failure ? decoded.failure->detail : ""));
        const double seconds = static_cast<double>(decoded.samples.size()) / 16000.0;
        // 176000 samples make 11 s. The 0.2 s of slack, 3200 samples, leaves room for the padding
        // that lossy codecs add.
        QVERIFY2(std::abs(seconds - 11.0) < 0.2, qPrintable(QString::number(seconds)));
        // Compares magnitudes, so a deep negative swing counts as the peak too. Dereferencing the
        // result needs at least one sample, which the length check above has already ensured.
        const float peak =
            std::abs(*std::max_element(decoded.samples.begin(), decoded.samples.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        // The lower bound catches silence, the upper one samples not scaled to the range -1 to 1.
        // A lossy codec may overshoot 1 slightly.
        QVERIFY(peak > 0.05f && peak <= 1.01f);
    }

    void badInputGivesAClearError_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        // 25 bytes repeated 40 times give 1000 bytes, so this row is refused for its content and
        // not for being empty.
        QTest::newRow("text named mp3") << QByteArray("this is not audio at all\n").repeated(40)
                                        << static_cast<int>(AudioFileDecoder::Error::cannotOpen);
        QTest::newRow("empty") << QByteArray()
                               << static_cast<int>(AudioFileDecoder::Error::cannotOpen);
    }
    void badInputGivesAClearError() {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("broken.mp3"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
        // Closing flushes QFile's buffer; the decoder opens the file by name and would otherwise
        // miss bytes still held here.
        out.close();
        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY(decoded.failure);
        QCOMPARE(static_cast<int>(decoded.failure->error), error);
        QVERIFY(decoded.samples.empty());
        QVERIFY(!AudioFileDecoder::message(decoded.failure->error).isEmpty());
    }

    void truncatedFileKeepsWhatCouldBeRead() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("cut.mp3"));
        QVERIFY(TestSupport::runFfmpeg({"-i", TestSupport::testData("speech-en-11s.wav"), file}));
        QFile cut(file);
        // MP3 is a run of separate frames, so half the bytes hold about half the speech, near 5.5
        // s. The bounds of 4 and 7 s allow for frames of uneven size.
        QVERIFY(cut.resize(cut.size() / 2));
        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY(!decoded.failure);
        const double seconds = static_cast<double>(decoded.samples.size()) / 16000.0;
        QVERIFY(seconds > 4.0 && seconds < 7.0);
    }

    // What a header declares is checked before anything is built from it: a rate or channel
    // count out of range is refused by the container reader and the decoder alike (once 10 s
    // and 1.1 GB in the resampler's set-up for 520 MHz).
    void headerValuesOutOfRangeAreRefused_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        // Each row puts one value out of range and keeps the other ordinary, so a refusal points
        // to a single check.
        QTest::newRow("520,105,792 Hz") << 520'105'792 << 1;
        QTest::newRow("769 kHz") << 769'000 << 1;
        QTest::newRow("3 Hz") << 3 << 1;
        QTest::newRow("500 channels") << 16000 << 500;
        QTest::newRow("65 channels") << 16000 << 65;
    }
    void headerValuesOutOfRangeAreRefused() {
        QFETCH(int, rate);
        QFETCH(int, channels);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("declared.wav"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Two bytes per sample and 64 samples per channel: 128 bytes for one channel, 64000 for
        // 500. The data matches the declared size, which leaves the rate or channel count as the
        // only thing wrong.
        const int bytes = channels * 2 * 64;
        out.write(TestSupport::wavHeader(rate, channels, bytes) + QByteArray(bytes, '\x01'));
        out.close();

        AudioFileInfo::Failure failure{};
        QCOMPARE(AudioFileInfo::duration(file, &failure), std::nullopt);
        QCOMPARE(failure.problem, AudioFileInfo::Problem::outOfRange);
        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY(decoded.failure);
        QCOMPARE(decoded.failure->error, AudioFileDecoder::Error::outOfRange);
    }

    // A chunk size in a header does not size an allocation: 97 bytes of WAV whose LIST chunk
    // declares 671 MB (found by the import fuzz target) once made FFmpeg allocate 620 MB.
    void chunkSizesInAHeaderDoNotSizeAllocations() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.wav"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromHex("52494646465f050057415645666d74201000000001000100803e0800007d"
                                      "0000020010004c4953541a000028494e464f495346540e0000004c6176"
                                      "6631382e32372e3130300064617461ffffff24ffffffffffffffffffff"
                                      "ffffffffffff027602"));
        out.close();
        // ru_maxrss is the highest memory use of the process so far and never falls, so the
        // difference is how far the two calls below raised that peak.
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        QCOMPARE(AudioFileInfo::duration(file), std::nullopt);
        QVERIFY(AudioFileDecoder::decodeMono16k(file).failure);
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        // Linux reports ru_maxrss in kilobytes, so 100 * 1024 stands for 100 MB.
        QVERIFY2(after.ru_maxrss - before.ru_maxrss < 100 * 1024,
                 qPrintable(QString::number(after.ru_maxrss - before.ru_maxrss)));
    }

    void cancellationStopsDecoding() {
        CancellationToken cancel;
        // Cancelled before decoding begins, so the result doesn't depend on timing. The file
        // itself is good, which leaves the token as the only cause of failure.
        cancel.cancel();
        const auto decoded =
            AudioFileDecoder::decodeMono16k(TestSupport::testData("speech-en-11s.wav"), cancel);
        QVERIFY(decoded.failure);
        QCOMPARE(decoded.failure->error, AudioFileDecoder::Error::cancelled);
    }
};

QTEST_GUILESS_MAIN(TestAudioFileDecoder)
#include "tst_AudioFileDecoder.moc"

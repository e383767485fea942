#include "audio/AudioFileDecoder.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

class TestAudioFileDecoder : public QObject {
    Q_OBJECT
private slots:
    void decodesEveryImportFormatTo16kMono_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("codecArguments");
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
        QVERIFY(
            TestSupport::runFfmpeg(QStringList{"-i", TestSupport::testData("speech-en-11s.wav")} +
                                   codecArguments + QStringList{file}));

        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY2(!decoded.failure, qPrintable(decoded.failure ? decoded.failure->detail : ""));
        const double seconds = static_cast<double>(decoded.samples.size()) / 16000.0;
        QVERIFY2(std::abs(seconds - 11.0) < 0.2, qPrintable(QString::number(seconds)));
        const float peak =
            std::abs(*std::max_element(decoded.samples.begin(), decoded.samples.end(),
                                       [](float a, float b) { return std::abs(a) < std::abs(b); }));
        QVERIFY(peak > 0.05f && peak <= 1.01f);
    }

    void badInputGivesAClearError_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("error");
        QTest::newRow("text named mp3") << QByteArray("this is not audio at all\n").repeated(40)
                                        << static_cast<int>(AudioFileDecoder::Error::CannotOpen);
        QTest::newRow("empty") << QByteArray()
                               << static_cast<int>(AudioFileDecoder::Error::CannotOpen);
    }
    void badInputGivesAClearError() {
        QFETCH(QByteArray, content);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("broken.mp3"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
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
        QVERIFY(cut.resize(cut.size() / 2));
        const auto decoded = AudioFileDecoder::decodeMono16k(file);
        QVERIFY(!decoded.failure);
        const double seconds = static_cast<double>(decoded.samples.size()) / 16000.0;
        QVERIFY(seconds > 4.0 && seconds < 7.0);
    }

    void cancellationStopsDecoding() {
        CancellationToken cancel;
        cancel.cancel();
        const auto decoded =
            AudioFileDecoder::decodeMono16k(TestSupport::testData("speech-en-11s.wav"), cancel);
        QVERIFY(decoded.failure);
        QCOMPARE(decoded.failure->error, AudioFileDecoder::Error::Cancelled);
    }
};

QTEST_GUILESS_MAIN(TestAudioFileDecoder)
#include "tst_AudioFileDecoder.moc"

/*
 * Runs AudioPreparer over real files made with ffmpeg and inspects what it writes. ensureCompact
 * must turn an import into one private 16 kHz mono AAC file, and chunkForUpload must cut a file
 * into equal pieces of the same format. Both are coroutines, driven to their end by
 * QCoro::waitFor. Inputs live in one temporary directory and results in another, which
 * initTestCase sets as the data folder before the first use; cleanup empties the results after
 * each test, so a check for leftovers sees only its own test's files.
 */
#include "audio/AudioFileInfo.h"
#include "audio/AudioPreparer.h"
#include "audio/TemporaryAudio.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Codec, rate and channels of the first audio stream, as ffprobe reads them.
QString streamOf(const QString& path) {
    QProcess ffprobe;
    // With csv=p=0 ffprobe leaves out the section name and prints just the values, for example
    // aac,16000,1.
    ffprobe.start(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "a:0", "-show_entries",
                   "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", path});
    // If ffprobe is missing or fails, the output is empty and the caller's comparison fails.
    ffprobe.waitForFinished(20000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

// Accepts an empty optional as well, because QVERIFY2 may evaluate its message even when the check
// passes.
QString describe(const std::optional<AudioPrepFailure>& failure) {
    return failure ? failure->message() : QStringLiteral("succeeded");
}

} // namespace

class TestAudioPreparer : public QObject {
    Q_OBJECT

    QTemporaryDir m_inputs;
    QTemporaryDir m_temp;
    QString m_audioFolder; // the private folder of temporary audio, below m_temp

    // Lists both kinds of output, compacted files and upload pieces. cleanup() deletes by this
    // list, and the failure tests require it to be empty.
    QStringList preparedFiles() const {
        return QDir(m_audioFolder)
            .entryList({QStringLiteral("mrv-prep-*"), QStringLiteral("mrv-chunk-*")}, QDir::Files);
    }

    // Encodes the sample speech once per name and reuses the file afterwards. The codec arguments
    // are ignored when the name exists, so a different encoding needs a different name. Returns an
    // empty string if ffmpeg fails.
    QString speechAs(const QString& name, const QStringList& codecArguments) {
        const QString file = m_inputs.filePath(name);
        if (!QFile::exists(file) &&
            !TestSupport::runFfmpeg(QStringList{"-i", TestSupport::testData("speech-en-11s.wav")} +
                                    codecArguments + QStringList{file}))
            return {};
        return file;
    }

    QString textFileNamedMp3() {
        const QString file = m_inputs.filePath(QStringLiteral("notes.mp3"));
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray("meeting notes, not audio\n").repeated(50));
        return file;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_inputs.isValid() && m_temp.isValid());
        // Must come before TemporaryAudio::folder(), which finds its place below XDG_DATA_HOME. In
        // the other order the tests would work in the user's own data folder.
        qputenv("XDG_DATA_HOME", m_temp.path().toUtf8());
        const auto folder = TemporaryAudio::folder();
        QVERIFY(folder);
        m_audioFolder = *folder;
    }

    // QTest calls this after each test row, also after a failed one, so leftovers of one row can't
    // upset the next.
    void cleanup() {
        for (const QString& name : preparedFiles())
            QFile::remove(QDir(m_audioFolder).filePath(name));
    }

    void compactsEveryImportType_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codecArguments");
        QTest::newRow("mp3") << "speech.mp3" << QStringList{"-ar", "44100"};
        QTest::newRow("wav stereo 48k") << "speech.wav" << QStringList{"-ac", "2", "-ar", "48000"};
        QTest::newRow("flac") << "speech.flac" << QStringList{};
        QTest::newRow("ogg") << "speech.ogg" << QStringList{"-c:a", "libvorbis"};
        // Already AAC at a low bit rate, yet the test still expects a new temporary file and not
        // the input's own path.
        QTest::newRow("m4a already compact")
            << "speech.m4a" << QStringList{"-c:a", "aac", "-b:a", "32k"};
    }
    void compactsEveryImportType() {
        QFETCH(QString, name);
        QFETCH(QStringList, codecArguments);
        const QString input = speechAs(name, codecArguments);
        QVERIFY(!input.isEmpty());
        // Keeps the input's bytes for the comparison at the end, which shows that preparing an
        // import leaves the user's file unchanged.
        const QByteArray before = [&] {
            QFile file(input);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        // Runs an event loop until the coroutine has finished, so a plain test slot can use its
        // result.
        const auto compacted = QCoro::waitFor(AudioPreparer::ensureCompact(input));
        QVERIFY2(!compacted.failure, qPrintable(describe(compacted.failure)));
        QVERIFY(compacted.isTemporary);
        QCOMPARE(QFileInfo(compacted.path).dir().path(), m_audioFolder);
        // Octal 0600: only the owner may read or write the file.
        QCOMPARE(TestSupport::modeOf(compacted.path), 0600);
        QVERIFY(QFileInfo(compacted.path).fileName().startsWith(QStringLiteral("mrv-prep-")));
        QVERIFY(compacted.path.endsWith(QStringLiteral(".m4a")));
        QCOMPARE(streamOf(compacted.path), QStringLiteral("aac,16000,1"));
        // An unreadable result counts as 0 s and fails the range check below.
        const double duration = AudioFileInfo::duration(compacted.path).value_or(0);
        QVERIFY2(std::abs(duration - 11.0) < 0.1, qPrintable(QString::number(duration)));
        // 32 kbit/s: about 4 kB per second.
        QVERIFY(QFileInfo(compacted.path).size() < 11 * 4000 * 1.3);
        QFile after(input);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
    }

    void truncatedImportKeepsWhatCanBeRead() {
        // Uses a name of its own, because speechAs() shares files by name and the next step cuts
        // this one in half.
        const QString input = speechAs(QStringLiteral("cut.mp3"), {});
        QFile cut(input);
        QVERIFY(cut.resize(cut.size() / 2));
        const auto compacted = QCoro::waitFor(AudioPreparer::ensureCompact(input));
        QVERIFY2(!compacted.failure, qPrintable(describe(compacted.failure)));
        const double duration = AudioFileInfo::duration(compacted.path).value_or(0);
        QVERIFY(duration > 4.0 && duration < 7.0);
    }

    void badImportsFailClearlyAndLeaveNothing_data() {
        QTest::addColumn<QString>("kind");
        // Only the beginning of the message is compared; in some rows a detail follows the colon.
        QTest::addColumn<QString>("message");
        QTest::newRow("text named mp3") << "text"
                                        << "Reader setup failed: ";
        QTest::newRow("video without audio") << "video"
                                             << "No audio track in file.";
        QTest::newRow("no samples") << "empty"
                                    << "Transcode failed: no audio decoded";
    }
    void badImportsFailClearlyAndLeaveNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QString input;
        if (kind == QLatin1String("text")) {
            input = textFileNamedMp3();
        } else if (kind == QLatin1String("video")) {
            input = m_inputs.filePath(QStringLiteral("silent-film.mp4"));
            // One second of black picture and no sound: a container that opens properly but has no
            // audio track to offer.
            QVERIFY(TestSupport::runFfmpeg(
                {"-f", "lavfi", "-i", "color=c=black:s=32x32:d=1", "-c:v", "mpeg4", input}));
        } else {
            input = m_inputs.filePath(QStringLiteral("empty.wav"));
            // A length of 0 writes a valid WAV header with no samples, so opening succeeds and the
            // failure comes only once nothing has been decoded.
            QVERIFY(TestSupport::runFfmpeg(
                {"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "0", input}));
        }
        const auto compacted = QCoro::waitFor(AudioPreparer::ensureCompact(input));
        QVERIFY(compacted.failure);
        QVERIFY2(compacted.failure->message().startsWith(message),
                 qPrintable(compacted.failure->message()));
        QVERIFY(compacted.path.isEmpty());
        // Any output begun before the failure must be gone too, as the empty path gives the caller
        // nothing to delete.
        QVERIFY(preparedFiles().isEmpty());
    }

    void pieceCountFollowsTheTarget_data() {
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("pieces");
        // The count is the duration over the target, rounded up and held between 1 and 20. With
        // 900 s, 1200.5 s gives 1.33 and so 2 pieces. 27000 s would need 30 but stays at 20, which
        // makes each piece 1350 s long, beyond the target.
        QTest::newRow("shorter than the target") << 899.0 << 1;
        QTest::newRow("exactly the target") << 900.0 << 1;
        QTest::newRow("just over") << 900.001 << 2;
        QTest::newRow("1200.5 s") << 1200.5 << 2;
        QTest::newRow("twice the target") << 1800.0 << 2;
        QTest::newRow("twenty targets") << 18000.0 << 20;
        QTest::newRow("longer: still 20") << 27000.0 << 20;
        QTest::newRow("a moment") << 0.2 << 1;
    }
    void pieceCountFollowsTheTarget() {
        QFETCH(double, duration);
        QFETCH(int, pieces);
        QCOMPARE(AudioPreparer::pieceCount(duration, 900.0), pieces);
    }

    void cutsIntoEqualPiecesEndingAtTheEnd() {
        const QString input = TestSupport::testData(QStringLiteral("speech-en-11s.wav"));
        // 11 s over a 4 s target is 2.75, so three pieces of about 3.67 s each, and not two of 4 s
        // with a rest of 3 s.
        const auto chunked = QCoro::waitFor(AudioPreparer::chunkForUpload(input, 4.0));
        QVERIFY2(!chunked.failure, qPrintable(describe(chunked.failure)));
        QCOMPARE(chunked.chunks.size(), 3);
        double total = 0;
        for (const auto& chunk : chunked.chunks) {
            QVERIFY(QFileInfo(chunk.path).fileName().startsWith(QStringLiteral("mrv-chunk-")));
            QCOMPARE(TestSupport::modeOf(chunk.path), 0600);
            QCOMPARE(streamOf(chunk.path), QStringLiteral("aac,16000,1"));
            // 0.05 s is 800 samples at 16 kHz, less than one AAC frame of 1024 samples.
            QVERIFY2(std::abs(chunk.duration - 11.0 / 3) < 0.05,
                     qPrintable(QString::number(chunk.duration)));
            total += chunk.duration;
        }
        // The lengths must also add up to the input's, so small errors in each piece may not build
        // up.
        QVERIFY(std::abs(total - 11.0) < 0.05);

        const auto whole = QCoro::waitFor(AudioPreparer::chunkForUpload(input, 900.0));
        QCOMPARE(whole.chunks.size(), 1);
        // Even a single piece is a new file, so deleting the pieces after use can't delete the
        // source.
        QVERIFY(whole.chunks.first().path != input);
        QVERIFY(std::abs(whole.chunks.first().duration - 11.0) < 0.05);
    }

    void cutsTwoHoursIntoEightChunks() {
        const QString input = m_inputs.filePath(QStringLiteral("two-hours.m4a"));
        QVERIFY(TestSupport::runFfmpeg({"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t",
                                        "7200", "-c:a", "aac", "-b:a", "24k", input}));
        const auto chunked = QCoro::waitFor(AudioPreparer::chunkForUpload(input, 900.0));
        QVERIFY2(!chunked.failure, qPrintable(describe(chunked.failure)));
        // 7200 / 900 is exactly 8. Since the count rounds up, a duration read even slightly too
        // long would give nine.
        QCOMPARE(chunked.chunks.size(), 8);
        for (const auto& chunk : chunked.chunks)
            QVERIFY2(std::abs(chunk.duration - 900.0) < 0.1,
                     qPrintable(QString::number(chunk.duration)));
    }

    void uncuttableInputsFailAndLeaveNothing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        // Cutting needs the duration first, so an empty file fails here with another message than
        // in ensureCompact.
        QTest::newRow("zero length") << "empty"
                                     << "Transcode failed: zero or invalid duration";
        QTest::newRow("text named mp3") << "text"
                                        << "Reader setup failed: ";
    }
    void uncuttableInputsFailAndLeaveNothing() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        // Serves the text row as it stands; the empty row replaces it below.
        QString input = textFileNamedMp3();
        if (kind == QLatin1String("empty")) {
            input = m_inputs.filePath(QStringLiteral("empty.wav"));
            QVERIFY(TestSupport::runFfmpeg(
                {"-f", "lavfi", "-i", "anullsrc=r=16000:cl=mono", "-t", "0", input}));
        }
        const auto chunked = QCoro::waitFor(AudioPreparer::chunkForUpload(input, 900.0));
        QVERIFY(chunked.failure);
        QVERIFY2(chunked.failure->message().startsWith(message),
                 qPrintable(chunked.failure->message()));
        QVERIFY(chunked.chunks.isEmpty());
        QVERIFY(preparedFiles().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAudioPreparer)
#include "tst_AudioPreparer.moc"

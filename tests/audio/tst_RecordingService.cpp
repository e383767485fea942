/*
 * Runs RecordingService against a PulseAudio daemon with virtual microphones that the tests feed
 * with speech. A recording goes through start, capture and stop or cancel. Start and stop are
 * coroutines that give a RecordingResult, while capture runs on a thread of its own and hands PCM
 * to a stream handler. The tests count those bytes to learn when the fed audio has arrived, and
 * only then stop and examine the file. The daemon, the two standard microphones and the audio
 * folder are shared, so each test must leave no recording behind.
 */
#include "audio/AudioFileDecoder.h"
#include "audio/AudioLevels.h"
#include "audio/RecordingService.h"
#include "audio/TemporaryAudio.h"
#include "fakes/FakeMicrophonePermission.h"
#include "fakes/PulseAudioServer.h"
#include "platform/AudioInputs.h"
#include "platform/SystemMicrophonePermission.h"
#include "support/TestSupport.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

QByteArray describe(const RecordingResult& result) {
    return result.failure ? result.failure->message().toUtf8() : QByteArray("succeeded");
}

// Sums in double, so long recordings don't lose precision. Without samples it gives 0, so a failed
// decode also fails the loudness check.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (float s : samples)
        sum += double(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

} // namespace

class TestRecordingService : public QObject {
    Q_OBJECT

    PulseAudioServer m_pulse;
    QTemporaryDir m_temp;
    QString m_audioFolder; // the private folder of temporary audio, below m_temp
    SystemMicrophonePermission m_permission;

    // Some tests require an exact count or an empty folder, so a test whose recording is kept
    // deletes it at its end.
    QStringList recordingsOnDisk() const {
        return QDir(m_audioFolder).entryList({QStringLiteral("mrv-*.m4a")}, QDir::Files);
    }

    // Bytes of 16 kHz mono PCM the capture thread has passed on since the recording started
    // (it writes the file from the same buffers first).
    std::atomic<qint64> m_captured = 0;

    // Starts a recording, counting what it captures, and checks that it runs.
    QString startRecording(RecordingService& service, std::optional<QString> uid = {},
                           RecordingService::PcmStreamHandler alsoStream = {}) {
        // Reset before the handler is installed, so bytes of an earlier recording don't count for
        // this one.
        m_captured = 0;
        // Runs on the capture thread, which is why the counter is atomic. The second handler is
        // captured by value, because the parameter is gone once this function returns.
        service.setPcmStreamHandler([this, alsoStream](const QByteArray& bytes) {
            m_captured += bytes.size();
            if (alsoStream)
                alsoStream(bytes);
        });
        const RecordingResult started = QCoro::waitFor(service.start(std::move(uid)));
        if (!started.succeeded())
            qWarning() << describe(started);
        // An empty path tells the caller that the start failed; the reason has been logged above.
        return started.succeeded() ? started.path : QString();
    }

    // Waits until the capture thread has taken up this much of what the microphone delivered
    // (the resampler may hold back a few samples) and the recording is long enough to be kept.
    bool captured(const RecordingService& service, double seconds) {
        // Two bytes per sample: 11 s are 352000 bytes, less 2048 (1024 samples, or 64 ms) for what
        // may be held back. For 0 s the bound is negative, so only the recording's age is waited
        // for.
        const qint64 bytes = qint64(seconds * 16000) * 2 - 2048;
        // Keeps the event loop running while it waits, and returns false after 20 s.
        return QTest::qWaitFor(
            [&] {
                // Has no value when no recording has started, in which case the wait goes on.
                const std::optional<QDateTime> started = service.startedAt();
                return m_captured >= bytes && started &&
                       started->msecsTo(QDateTime::currentDateTime()) > keptAfterMs;
            },
            20000);
    }

    // A recording this long (wall clock) is kept.
    static constexpr qint64 keptAfterMs = qint64(RecordingService::minimumDuration * 1000) + 100;

    // Feeds speech into the default microphone as fast as a real one would deliver it.
    void feedInRealTime(int ms) {
        // 16 samples per millisecond at two bytes each.
        constexpr int bytesPerMs = 16 * 2;
        const QByteArray speech = TestSupport::speechSamples(ms / 1000.0);
        QElapsedTimer clock;
        clock.start();
        qint64 fedMs = 0;
        while (fedMs < ms) {
            // Stays 20 ms ahead of the clock, so the pipe doesn't run dry during the 10 ms pause
            // below. The first round feeds 20 ms, or 640 bytes; the end is capped at ms, so
            // nothing past the speech is asked for.
            const qint64 due = std::min<qint64>(clock.elapsed() + 20, ms);
            if (due > fedMs) {
                // A failed QVERIFY marks the test as failed but returns from this helper only; the
                // calling test carries on.
                QVERIFY(m_pulse.feed(QStringLiteral("vmic"),
                                     speech.mid(fedMs * bytesPerMs, (due - fedMs) * bytesPerMs)));
                fedMs = due;
            }
            QTest::qWait(10);
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(m_temp.isValid());
        // Must be set before the folder is first asked for, so recordings land below m_temp and
        // not in the user's data folder.
        qputenv("XDG_DATA_HOME", m_temp.path().toUtf8());
        const auto folder = TemporaryAudio::folder();
        QVERIFY(folder);
        m_audioFolder = *folder;
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("vmic")));
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("vmic2")));
        QVERIFY(m_pulse.setDefaultSource(QStringLiteral("vmic")));
        // Waits until Qt's own device list has caught up with the server; a recording started
        // earlier might not find its microphone.
        QTRY_COMPARE(AudioInputs::microphones().size(), 2);
        QTRY_COMPARE(AudioInputs::defaultMicrophone().id(), QByteArray("vmic"));
    }

    void cleanupTestCase() { m_pulse.stop(); }

    void recordsSpeechTo16kMonoAacWithLiveLevels() {
        RecordingService service(m_permission);
        QMutex streamLock;
        qsizetype streamed = 0;
        bool streamedOffGuiThread = true;
        const auto stream = [&](const QByteArray& bytes) {
            // The handler is called on the capture thread while the test owns these variables,
            // hence the lock.
            QMutexLocker locker(&streamLock);
            streamed += bytes.size();
            // Once false it stays false, so a single call on the wrong thread is enough to fail
            // the test.
            streamedOffGuiThread &= QThread::currentThread() != qApp->thread();
        };
        // The levels are shared by the whole process and may still hold those of an earlier
        // recording. Resetting before connecting keeps the reset itself out of the measurement.
        AudioLevels::shared().setSamples(AudioLevels::silence());
        float loudest = 0;
        bool levelsOnGuiThread = true;
        // Gives the connection a lifetime. It is declared after the variables the lambda refers
        // to, so it is destroyed before them and no later level change can reach variables that
        // are gone.
        QObject receiver;
        connect(&AudioLevels::shared(), &AudioLevels::samplesChanged, &receiver, [&] {
            levelsOnGuiThread &= QThread::currentThread() == qApp->thread();
            loudest = std::max(loudest, AudioLevels::shared().samples().last());
        });

        const QString path = startRecording(service, std::nullopt, stream);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).dir().path(), m_audioFolder);
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("mrv-")));
        // Speech is private: the folder is the user's alone and so is the file, from its start.
        QCOMPARE(TestSupport::modeOf(m_audioFolder), 0700);
        // Checked while the recording is still running, so the file must have these rights when it
        // is created and not only once it is finished.
        QCOMPARE(TestSupport::modeOf(path), 0600);
        QCOMPARE(service.state(), RecordingService::State::recording);
        // Hands over all 11 s at once; captured() then waits until the service has taken them up.
        QVERIFY(m_pulse.feed(QStringLiteral("vmic"), TestSupport::speechSamples(11.0)));
        QVERIFY(captured(service, 11.0));
        QTRY_VERIFY(loudest > 0.3f);
        QVERIFY(levelsOnGuiThread);

        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY2(stopped.succeeded(), describe(stopped));
        QCOMPARE(stopped.path, path);
        QCOMPARE(service.state(), RecordingService::State::idle);
        const TestSupport::AudioProbe file = TestSupport::probeAudio(path);
        QCOMPARE(file.codec, QStringLiteral("aac"));
        QCOMPARE(file.sampleRate, 16000);
        QCOMPARE(file.channels, 1);
        QVERIFY2(std::abs(file.duration - 11.0) < 0.1, qPrintable(QString::number(file.duration)));
        const auto decoded = AudioFileDecoder::decodeMono16k(path);
        // The right length could also be 11 s of silence, so the loudness is checked as well.
        QVERIFY(rms(decoded.samples) > 0.02);

        QMutexLocker locker(&streamLock);
        QVERIFY(streamedOffGuiThread);
        // 11 s are 352000 bytes. The stream may differ by 1024 samples, the same allowance as in
        // captured().
        QVERIFY2(std::abs(streamed - 11 * 16000 * 2) <= 2048,
                 qPrintable(QString::number(streamed)));
        QFile::remove(path);
    }

    // The first samples come late and the file is complete: no warning. Samples missing while
    // the device was delivering: the warning.
    void lostAudioIsWarnedOnlyWhenMissing_data() {
        QTest::addColumn<int>("silentStartMs");
        QTest::addColumn<int>("gapMs");
        // Both rows spread 2 s of speech over about 3.8 s, so recorded length against elapsed time
        // can't tell them apart. What differs is whether the silence comes before the first sample
        // or between samples.
        QTest::newRow("first samples 1.8 s late") << 1800 << 0;
        QTest::newRow("1.8 s missing midway") << 0 << 1800;
    }
    void lostAudioIsWarnedOnlyWhenMissing() {
        QFETCH(int, silentStartMs);
        QFETCH(int, gapMs);
        const QRegularExpression warning(QStringLiteral("Some audio may have been lost"));
        // ignoreMessage also demands the message: the test fails if the warning never comes.
        if (gapMs > 0)
            QTest::ignoreMessage(QtWarningMsg, warning);
        else
            QTest::failOnWarning(warning);
        RecordingService service(m_permission);
        const QString path = startRecording(service);
        QVERIFY(!path.isEmpty());
        // The microphone delivers nothing for these stretches: they are the input here.
        QTest::qWait(silentStartMs);
        // Fed at real speed, so that the waits are the only stretches in which nothing is
        // delivered.
        feedInRealTime(1000);
        QTest::qWait(gapMs);
        feedInRealTime(1000);
        QVERIFY(captured(service, 2.0));
        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY2(stopped.succeeded(), describe(stopped));
        QFile::remove(path);
    }

    void recordsTheChosenMicrophone_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("fed");
        QTest::newRow("chosen and connected") << "vmic2"
                                              << "vmic2";
        // An id that matches no connected microphone must not stop the user from recording.
        QTest::newRow("chosen but absent: the default") << "unplugged-mic"
                                                        << "vmic";
        QTest::newRow("empty id: the default") << ""
                                               << "vmic";
    }
    void recordsTheChosenMicrophone() {
        QFETCH(QString, chosen);
        QFETCH(QString, fed);
        RecordingService service(m_permission);
        const QString path = startRecording(service, chosen);
        QVERIFY(!path.isEmpty());
        // Only the expected microphone gets speech. If the service had opened the other one,
        // captured() would time out.
        QVERIFY(m_pulse.feed(fed, TestSupport::speechSamples(2.0)));
        QVERIFY(captured(service, 2.0));
        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY2(stopped.succeeded(), describe(stopped));
        const double duration = TestSupport::probeAudio(path).duration;
        QVERIFY2(std::abs(duration - 2.0) < 0.1, qPrintable(QString::number(duration)));
        QFile::remove(path);
    }

    void startAndStopRefuseWhatDoesNotFit() {
        RecordingService service(m_permission);
        // Nothing has been started, so stop must return a failure at once, and the cancel below
        // must change nothing.
        QCOMPARE(QCoro::waitFor(service.stop()).failure->error, RecordingError::notRecording);
        service.cancel();
        QCOMPARE(service.state(), RecordingService::State::idle);

        const QString path = startRecording(service);
        QVERIFY(!path.isEmpty());
        const RecordingResult second = QCoro::waitFor(service.start(std::nullopt));
        // A start during a recording is refused with the same error as a stop without one. The
        // running recording goes on, which the rest of the test shows by finishing it.
        QCOMPARE(second.failure->error, RecordingError::notRecording);
        QCOMPARE(recordingsOnDisk().size(), 1);
        QVERIFY(m_pulse.feed(QStringLiteral("vmic"), TestSupport::speechSamples(1.0)));
        QVERIFY(captured(service, 1.0));
        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY2(stopped.succeeded(), describe(stopped));
        QCOMPARE(QCoro::waitFor(service.stop()).failure->error, RecordingError::notRecording);
        QFile::remove(path);
    }

    void recordingUnderHalfASecondIsDiscarded() {
        RecordingService service(m_permission);
        const QString path = startRecording(service);
        QVERIFY(!path.isEmpty());
        // Stops right after the start, before the minimum duration has passed.
        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QCOMPARE(stopped.failure->error, RecordingError::recordingTooShort);
        QCOMPARE(stopped.failure->message(), QStringLiteral("Recording was too short."));
        // A recording that is too short is deleted by the time stop returns, so the check needs no
        // waiting.
        QVERIFY(!QFile::exists(path));
    }

    void recordingWithoutAudioIsAnErrorAndKept() {
        RecordingService service(m_permission);
        const QString path = startRecording(service);
        QVERIFY(!path.isEmpty());
        QVERIFY(captured(service, 0)); // long enough to be kept, and not one sample delivered
        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY(stopped.failure);
        QCOMPARE(stopped.failure->error, RecordingError::noAudioCaptured);
        // Unlike a recording that is too short, this one comes back with both a failure and its
        // path, so the caller can still find the file.
        QCOMPARE(stopped.path, path);
        QVERIFY(QFile::exists(path));
        QFile::remove(path);
    }

    void cancelDiscardsAndLeavesTheServiceReady() {
        RecordingService service(m_permission);
        const QString first = startRecording(service);
        QVERIFY(!first.isEmpty());
        QVERIFY(m_pulse.feed(QStringLiteral("vmic"), TestSupport::speechSamples(1.0)));
        service.cancel();
        QCOMPARE(service.state(), RecordingService::State::idle);
        // cancel() makes the service idle at once, but the file may go a little later, hence the
        // repeated check.
        QTRY_VERIFY(!QFile::exists(first));

        const QString second = startRecording(service);
        QVERIFY(!second.isEmpty());
        // The name must be new, or the late removal of the first file could hit the second
        // recording.
        QVERIFY(second != first);
        service.cancel();
        QTRY_VERIFY(recordingsOnDisk().isEmpty());
    }

    void cancelWinsWhileStartingOrStopping() {
        RecordingService service(m_permission);
        auto starting = service.start(std::nullopt);
        // The start has not been awaited yet, so the cancellation arrives while it is under way.
        // The waiting caller must still get an answer, and that answer is cancelled.
        service.cancel();
        QCOMPARE(QCoro::waitFor(starting).failure->error, RecordingError::cancelled);
        QCOMPARE(service.state(), RecordingService::State::idle);
        QTRY_VERIFY(recordingsOnDisk().isEmpty());

        QVERIFY(!startRecording(service).isEmpty());
        QVERIFY(m_pulse.feed(QStringLiteral("vmic"), TestSupport::speechSamples(1.0)));
        QVERIFY(captured(service, 1.0));
        // Enough audio has been captured for a good recording, so without the cancel this stop
        // would succeed.
        auto stopping = service.stop();
        service.cancel();
        QCOMPARE(QCoro::waitFor(stopping).failure->error, RecordingError::cancelled);
        // No repeated check here: once the stop has answered, its file must already be gone.
        QVERIFY(recordingsOnDisk().isEmpty());
    }

    // The process quits while the stop press is being finished: the file is finished at once
    // and handed over, playable with everything said; the stop then gives nothing and deletes
    // nothing. A stop right after the start is too short to keep, and goes.
    void quitDuringTheStopHandsOverTheFinishedFile() {
        RecordingService service(m_permission);
        const QString path = startRecording(service);
        QVERIFY(!path.isEmpty());
        QVERIFY(m_pulse.feed(QStringLiteral("vmic"), TestSupport::speechSamples(2.0)));
        QVERIFY(captured(service, 2.0));
        auto stopping = service.stop();

        // Called before the stop is awaited, as at a quit where the event loop no longer gets a
        // turn. It must finish the file and return its path before it comes back.
        QCOMPARE(service.finishStopsNow(), QStringList{path});

        QVERIFY2(std::abs(TestSupport::probeAudio(path).duration - 2.0) < 0.15,
                 qPrintable(QString::number(TestSupport::probeAudio(path).duration)));
        // The path has gone to the caller of finishStopsNow, so the stop must not report it a
        // second time.
        QCOMPARE(QCoro::waitFor(stopping).failure->error, RecordingError::cancelled);
        QVERIFY(QFile::exists(path));
        // A file is handed over once; a second call has nothing left to give.
        QVERIFY(service.finishStopsNow().isEmpty());
        QFile::remove(path);

        const QString brief = startRecording(service);
        auto stoppingBrief = service.stop();
        // Too short to keep, so no path is returned, and the file is already deleted when the call
        // comes back.
        QVERIFY(service.finishStopsNow().isEmpty());
        QVERIFY(!QFile::exists(brief));
        QCOMPARE(QCoro::waitFor(stoppingBrief).failure->error, RecordingError::cancelled);
    }

    void microphoneLostMidwayKeepsTheRecording() {
        // A third microphone just for this test, so that unplugging it leaves the two shared ones
        // in place for the tests that follow.
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("vusb")));
        QTRY_COMPARE(AudioInputs::microphones().size(), 3);
        RecordingService service(m_permission);
        QSignalSpy interrupted(&service, &RecordingService::captureInterrupted);
        const QString path = startRecording(service, QStringLiteral("vusb"));
        QVERIFY(!path.isEmpty());
        QVERIFY(m_pulse.feed(QStringLiteral("vusb"), TestSupport::speechSamples(2.0)));
        // The speech must have arrived before the source is removed, or the length check at the
        // end would depend on timing.
        QVERIFY(captured(service, 2.0));
        QVERIFY(m_pulse.removeSource(QStringLiteral("vusb")));
        // The loss is signalled while the recording is still open; the test must then call stop()
        // itself to get the file.
        QTRY_COMPARE(interrupted.count(), 1);

        const RecordingResult stopped = QCoro::waitFor(service.stop());
        QVERIFY(stopped.failure);
        // The lost device is reported as a failure, but the path comes with it and the 2 s
        // recorded before the loss remain playable.
        QCOMPARE(stopped.failure->error, RecordingError::inputDeviceLost);
        QCOMPARE(stopped.path, path);
        const double duration = TestSupport::probeAudio(path).duration;
        QVERIFY2(std::abs(duration - 2.0) < 0.1, qPrintable(QString::number(duration)));
        QFile::remove(path);
    }

    void refusedPermissionCreatesNothing() {
        FakeMicrophonePermission permission;
        RecordingService service(permission);
        const RecordingResult started = QCoro::waitFor(service.start(std::nullopt));
        // One request shows that start asked for permission itself and did not ask again after the
        // refusal.
        QCOMPARE(permission.requests, 1);
        QCOMPARE(started.failure->error, RecordingError::microphonePermissionDenied);
        QCOMPARE(started.failure->message(),
                 QStringLiteral("Microphone permission was not granted."));
        QCOMPARE(service.state(), RecordingService::State::idle);
        // The refusal must come before a file is created, so there is nothing to clean up.
        QVERIFY(recordingsOnDisk().isEmpty());
    }
};

// Sets up a QCoreApplication, so the tests run without a display; its thread is the one the level
// checks compare with.
QTEST_GUILESS_MAIN(TestRecordingService)
#include "tst_RecordingService.moc"

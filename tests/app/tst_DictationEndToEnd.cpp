/*
 * Runs whole dictations through real key presses, played speech and a separate text window, once
 * along the online path and once offline. A single LiveDictation is started before the rows and
 * shared by both, so each run first sets the mode, prepares the replies and notes which recordings
 * and sounds already exist. It then presses the shortcut, speaks, presses it again, and waits for
 * the text to arrive and the pill to hide. Only after that does it compare the phases, the stored
 * recording and the audio that was uploaded or recognized.
 */
#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "fakes/LiveDictation.h"
#include "stores/RecordingsStore.h"
#include "support/TestSupport.h"
#include "support/X11TestSession.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace X11TestSession;
using DisplayPhase = RecordingActivityState::DisplayPhase;

// The expected phases travel as a QList<DisplayPhase> test column, and QTest passes columns
// through Qt's meta-type system.
Q_DECLARE_METATYPE(DisplayPhase)

namespace {

// The whole shared speech clip.
constexpr double clipSeconds = 11.0;
// Upper limit for each wait on its own, not for the whole test; a wait ends as soon as its
// condition holds.
constexpr int waitMs = 30000;
const QString windowClass = QStringLiteral("murvane_test_text_window");
// Ctrl+period as a finger presses it: Ctrl first, the period held 80 ms under the grab.
const QStringList dictationShortcut{"keydown", "ctrl", "sleep", "0.03",   "keydown", "period",
                                    "sleep",   "0.08", "keyup", "period", "keyup",   "ctrl"};

} // namespace

// Whole dictations as a user makes them: Ctrl+period to start, speech into the microphone,
// Ctrl+period to stop, and the transcript appears at the cursor of the application in front.
class TestDictationEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<LiveDictation> m_live;
    QString m_fieldText; // what the text window's field holds

    // The recording the last dictation stored: the one whose id was not there before.
    StoredRecording newRecording(const QSet<QUuid>& before) const {
        // The first unknown id in store order wins. With nothing new, a default-constructed
        // recording comes back and the caller's comparisons have to judge it.
        for (const StoredRecording& recording : m_live->store().recordings())
            if (!before.contains(recording.id))
                return recording;
        return {};
    }
    QSet<QUuid> recordingIDs() const {
        QSet<QUuid> ids;
        for (const StoredRecording& recording : m_live->store().recordings())
            ids.insert(recording.id);
        return ids;
    }

private slots:
    void initTestCase() {
        m_live = std::make_unique<LiveDictation>(QStringLiteral(MURVANE_TEST_TEXT_WINDOW));
        QString error;
        // A failure here leaves initTestCase at once, so the hotkeys are attached only to a
        // session that started, and QTest then skips the rows.
        QVERIFY2(m_live->start(&error), qPrintable(error));
        m_live->settings().setShowNotificationOnComplete(false);
        m_live->coordinator().attachHotkeys();
    }
    void cleanupTestCase() { m_live.reset(); }

    void fromShortcutToPastedText_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("refine");
        // The exact sequence of phases, not a subset. Both rows end in hidden, which is the state
        // the test waits for before comparing.
        QTest::addColumn<QList<DisplayPhase>>("pill");
        const DisplayPhase done = DisplayPhase::done(QStringLiteral("Hey, transcribed"));
        QTest::newRow("online, cleaned up")
            << true << true
            << QList<DisplayPhase>{DisplayPhase::recording(), DisplayPhase::uploading(),
                                   DisplayPhase::refining(), done, DisplayPhase::hidden()};
        QTest::newRow("offline Whisper")
            << false << false
            << QList<DisplayPhase>{DisplayPhase::recording(), DisplayPhase::transcribing(), done,
                                   DisplayPhase::hidden()};
    }
    void fromShortcutToPastedText() {
        QFETCH(bool, online);
        QFETCH(bool, refine);
        QFETCH(QList<DisplayPhase>, pill);
        const QString transcript = QStringLiteral("And so, my fellow Americans: ask not what your "
                                                  "country can do for you \u2014 ask what you can "
                                                  "do for your country.");
        m_live->settings().setProcessingMode(online ? ProcessingMode::online
                                                    : ProcessingMode::offline);
        m_live->settings().setRefineWithLLM(refine);
        m_live->service().clearRequests();
        // The upload's text differs from the refined one, so the online row passes only if the
        // refined result is what reaches the field.
        m_live->service().setNextUpload(
            {QStringLiteral("completed"), {QStringLiteral(" raw ")}, 0});
        m_live->service().setRefineResult(transcript);
        // The leading space is deliberate: the field must equal the transcript without it.
        m_live->recognizers().setSegments({QLatin1Char(' ') + transcript});
        AppCoordinator& coordinator = m_live->coordinator();
        const QSet<QUuid> before = recordingIDs();
        const int soundsBefore = m_live->completionSounds();

        QVERIFY(m_live->openTextWindow());
        // Both rows expect the same transcript, so text left from the first would satisfy the
        // second row's wait immediately.
        m_fieldText.clear();
        m_live->window().onLine([this](const QString& line) {
            // Each such line replaces the whole field text; "text:abc" gives "abc", as the prefix
            // is five characters long.
            if (line.startsWith(QStringLiteral("text:")))
                m_fieldText = line.mid(5);
        });
        QList<DisplayPhase> shown;
        const QMetaObject::Connection watch =
            connect(&coordinator.activityState(), &RecordingActivityState::phaseChanged, this,
                    [&] { shown.append(coordinator.activityState().phase()); });

        QVERIFY(xdotool(dictationShortcut));
        // Speech starts only once recording is on, so the start of the clip is not lost. The same
        // shortcut then stops it.
        QTRY_COMPARE_WITH_TIMEOUT(coordinator.phase(), AppPhase::recording(), waitMs);
        QVERIFY(m_live->speak(clipSeconds));
        QVERIFY(xdotool(dictationShortcut));

        QTRY_COMPARE_WITH_TIMEOUT(m_fieldText, transcript, waitMs);
        // The text can arrive while the pill is still showing, so the phase list is complete only
        // after this second wait.
        QTRY_COMPARE_WITH_TIMEOUT(coordinator.activityState().phase(), DisplayPhase::hidden(),
                                  waitMs);
        disconnect(watch);
        QCOMPARE(shown, pill);
        QCOMPARE(coordinator.phase(), AppPhase::idle());
        // The counter runs on across rows, hence the difference from the earlier value.
        QCOMPARE(m_live->completionSounds(), soundsBefore + 1);
        QVERIFY(m_live->notifications().isEmpty());

        const StoredRecording stored = newRecording(before);
        QCOMPARE(stored.status, RecordingStatus::succeeded(transcript));
        QCOMPARE(stored.deliveredTo,
                 std::optional<DeliveryDestination>(DeliveryDestination{windowClass, windowClass}));
        QCOMPARE(stored.wasOnline, std::optional<bool>(online));
        QCOMPARE(stored.language, std::optional<QString>(QStringLiteral("en-US")));
        QVERIFY(m_live->store().audioFilePath(stored));

        const QList<RecordedRequest> uploads =
            m_live->service().requests(QStringLiteral("POST"), QStringLiteral("note/process-note"));
        // The requests were cleared at the start of this row, so these counts belong to this
        // dictation alone.
        QCOMPARE(uploads.size(), online ? 1 : 0);
        QCOMPARE(m_live->service().requestCount(QStringLiteral("POST"),
                                                QStringLiteral("transcript/refine")),
                 refine ? 1 : 0);
        if (!online) {
            // Samples to seconds at 16000 per second: 11 s is 176000 samples, and the tolerance
            // allows 4000 either way.
            const double heard = double(m_live->recognizers().lastSampleCount()) / 16000;
            QVERIFY2(std::abs(heard - clipSeconds) < 0.25, qPrintable(QString::number(heard)));
            return;
        }
        // Picks the first part that carries a file name, passing over plain form fields. Indexing
        // uploads[0] is valid because the offline row has returned and the size was compared with
        // 1.
        const auto file = std::find_if(uploads[0].parts.begin(), uploads[0].parts.end(),
                                       [](const RecordedPart& part) { return part.fileName; });
        QVERIFY(file != uploads[0].parts.end());
        QCOMPARE(file->name, QStringLiteral("file"));
        QVERIFY2(file->fileName->endsWith(QStringLiteral(".m4a")), qPrintable(*file->fileName));
        QCOMPARE(file->contentType, QByteArray("audio/mp4"));
        QTemporaryDir folder;
        // The probe takes a file name, so the bytes go to disk first, and closing the file flushes
        // them before it is read.
        QFile uploaded(folder.filePath(QStringLiteral("uploaded.m4a")));
        QVERIFY(uploaded.open(QIODevice::WriteOnly));
        uploaded.write(file->data);
        uploaded.close();
        const TestSupport::AudioProbe audio = TestSupport::probeAudio(uploaded.fileName());
        QCOMPARE(audio.codec, QStringLiteral("aac"));
        QCOMPARE(audio.sampleRate, 16000);
        QCOMPARE(audio.channels, 1);
        QVERIFY2(std::abs(audio.duration - clipSeconds) < 0.25,
                 qPrintable(QString::number(audio.duration)));
    }
};

QTEST_MAIN(TestDictationEndToEnd)
#include "tst_DictationEndToEnd.moc"

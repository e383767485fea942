/*
 * Plugs virtual microphones into a PulseAudio daemon started for the test, and checks that the
 * catalogue lists them, marks the server's default and leaves out speaker monitors. The permission
 * probe is tested along the way, because its answer follows from whether a microphone is there.
 * The steps build on each other, so their order matters.
 */
#include "audio/MicrophoneCatalog.h"
#include "fakes/PulseAudioServer.h"
#include "platform/SystemMicrophonePermission.h"

#include <QCoroTask>
#include <QTest>

using Microphone = MicrophoneCatalog::Microphone;

// Against a real PulseAudio daemon: the list, the default mark, and the permission probe.
class TestMicrophoneCatalog : public QObject {
    Q_OBJECT

    PulseAudioServer m_pulse;

    static QStringList ids() {
        QStringList result;
        for (const auto& mic : MicrophoneCatalog::availableMicrophones())
            result.append(mic.uniqueID);
        return result;
    }
    // Returns an empty string if nothing is marked, which matches no expected id.
    static QString marked() {
        for (const auto& mic : MicrophoneCatalog::availableMicrophones()) {
            if (mic.isSystemDefault)
                return mic.uniqueID;
        }
        return {};
    }

private slots:
    void initTestCase() {
        QString error;
        QVERIFY2(m_pulse.start(&error), qPrintable(error));
    }

    void listsMicrophonesWithTheDefaultMarked() {
        SystemMicrophonePermission permission;
        QCOMPARE(permission.status(), MicrophonePermission::Status::notDetermined);
        // The server has no microphone yet, so even an explicit request ends in a denial.
        QCOMPARE(QCoro::waitFor(permission.request()), MicrophonePermission::Status::denied);
        QVERIFY(MicrophoneCatalog::availableMicrophones().isEmpty());

        // A speaker's monitor is a capture source but not a microphone.
        QVERIFY(m_pulse.pactl({"load-module", "module-null-sink", "sink_name=speakers"}));
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("webcam")));
        QVERIFY(m_pulse.setDefaultSource(QStringLiteral("webcam")));
        QVERIFY(m_pulse.addPipeSource(QStringLiteral("headset")));
        // Changes on the server reach this process with a delay, so the check is repeated until it
        // holds or times out.
        QTRY_COMPARE(ids(), (QStringList{"webcam", "headset"}));
        QCOMPARE(marked(), QStringLiteral("webcam"));
        // The same object now reports authorized, without a second request.
        QCOMPARE(permission.status(), MicrophonePermission::Status::authorized);

        // Unplugging the default microphone moves the mark to the one the server picks.
        QVERIFY(m_pulse.removeSource(QStringLiteral("webcam")));
        QTRY_COMPARE(ids(), QStringList{"headset"});
        QTRY_COMPARE(marked(), QStringLiteral("headset"));
    }

    void cleanupTestCase() { m_pulse.stop(); }
};

QTEST_GUILESS_MAIN(TestMicrophoneCatalog)
#include "tst_MicrophoneCatalog.moc"

/*
 * Checks the rolling history of microphone levels: a pushed level is limited to 0 to 1 and lands
 * at the end, the length stays at capacity, and listeners hear of real changes only.
 */
#include "audio/AudioLevels.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

class TestAudioLevels : public QObject {
    Q_OBJECT
private slots:
    void pushClampsAndKeepsTheLast24_data() {
        QTest::addColumn<float>("level");
        QTest::addColumn<float>("stored");
        QTest::newRow("in range") << 0.5f << 0.5f;
        QTest::newRow("negative") << -0.2f << 0.0f;
        QTest::newRow("above one") << 1.7f << 1.0f;
        // Comparisons with NaN are false, so std::clamp alone would let it through.
        QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    }
    void pushClampsAndKeepsTheLast24() {
        QFETCH(float, level);
        QFETCH(float, stored);
        AudioLevels levels;
        levels.push(level);
        QCOMPARE(levels.samples().size(), AudioLevels::capacity);
        QCOMPARE(levels.samples().last(), stored);
        // The oldest entry is still the initial silence after one push.
        QCOMPARE(levels.samples().first(), 0.0f);
    }

    void shortHistoryGrowsToCapacity() {
        AudioLevels levels;
        // Starts below capacity: pushes must first fill the history, then stop lengthening it.
        levels.setSamples({0.1f});
        for (int i = 0; i < 30; ++i)
            levels.push(0.3f);
        QCOMPARE(levels.samples().size(), AudioLevels::capacity);
    }

    void equalAssignmentNotifiesNobody() {
        AudioLevels levels;
        QSignalSpy changed(&levels, &AudioLevels::samplesChanged);
        // A new object already holds silence.
        levels.setSamples(AudioLevels::silence());
        QCOMPARE(changed.count(), 0);
        levels.push(0.2f);
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAudioLevels)
#include "tst_AudioLevels.moc"

/*
 * Splits synthetic noise with WhisperAudioWindows::split and checks where the cuts fall. The
 * noise() helper makes samples at 16000 a second with chosen stretches set to zero, and
 * verifyCovering() checks that the windows join up without gaps and stay within the limit. Each
 * test pairs the two with its own expectation of how many windows there are.
 */
#include "whisper/WhisperAudioWindows.h"

#include <QTest>

#include <random>

class TestWhisperAudioWindows : public QObject {
    Q_OBJECT

    // Noise of the given seconds with silent stretches [start, end) in seconds.
    static std::vector<float> noise(double seconds, std::vector<std::pair<double, double>> quiet) {
        // The fixed seed gives the same samples on every run, so a failure can be repeated.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> amplitude(-0.5f, 0.5f);
        std::vector<float> samples(static_cast<size_t>(seconds * 16000));
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / 16000;
            const bool silent = std::any_of(quiet.begin(), quiet.end(), [&](const auto& range) {
                return t >= range.first && t < range.second;
            });
            samples[i] = silent ? 0.0f : amplitude(random);
        }
        return samples;
    }

    static void verifyCovering(const std::vector<WhisperAudioWindows::Window>& windows,
                               size_t count) {
        // Holds the sample at which the next window has to start, so a gap or an overlap shows at
        // once, and a lost tail shows in the final comparison. A failing check returns from this
        // helper only; the calling test is marked failed but runs on.
        size_t next = 0;
        for (const auto& window : windows) {
            QCOMPARE(window.start, next);
            QVERIFY(window.length > 0);
            QVERIFY(window.length <= WhisperAudioWindows::WindowSamples);
            next += window.length;
        }
        QCOMPARE(next, count);
    }

private slots:
    void shortAudioIsOneWindow() {
        const auto samples = noise(11, {});
        const auto windows = WhisperAudioWindows::split(samples.data(), samples.size());
        QCOMPARE(windows.size(), size_t{1});
        verifyCovering(windows, samples.size());
        // No samples give no window, while a single sample still gets one.
        QVERIFY(WhisperAudioWindows::split(samples.data(), 0).empty());
        QCOMPARE(WhisperAudioWindows::split(samples.data(), 1).size(), size_t{1});
    }

    void longAudioIsCutInItsPauses() {
        // Cutting in both pauses gives windows of about 24, 26 and 20 seconds, all within
        // Whisper's 30.
        const auto samples = noise(70, {{24.0, 24.5}, {50.0, 50.3}});
        const auto windows = WhisperAudioWindows::split(samples.data(), samples.size());
        QCOMPARE(windows.size(), size_t{3});
        verifyCovering(windows, samples.size());
        const auto seconds = [](size_t sample) { return static_cast<double>(sample) / 16000; };
        QVERIFY(seconds(windows[1].start) > 24.0 && seconds(windows[1].start) < 24.5);
        QVERIFY(seconds(windows[2].start) > 50.0 && seconds(windows[2].start) < 50.3);
    }

    void audioWithoutPausesStillFits() {
        const auto samples = noise(95.5, {});
        const auto windows = WhisperAudioWindows::split(samples.data(), samples.size());
        // 95.5 seconds need at least four windows of 30. Without pauses the cuts may fall
        // anywhere, so more are allowed.
        QVERIFY(windows.size() >= 4);
        verifyCovering(windows, samples.size());
    }
};

QTEST_GUILESS_MAIN(TestWhisperAudioWindows)
#include "tst_WhisperAudioWindows.moc"

// Latency that Murvane itself adds to a dictation: from the stop press to the transcript in the
// text field of the application in front, with engines that answer at once (the fake service on
// loopback, or the fake Whisper recognizer) so that only Murvane's own work remains: stopping
// the capture and finishing the AAC file, storing the recording, the upload and the note fetch
// (or decoding the file for Whisper), the optional clean-up request, and delivery through the
// clipboard and an XTest Ctrl+V into a text window of another process.
//
// What is measured: the wall clock from the call the stop shortcut makes
// (AppCoordinator::toggleRecording) until the text window reports the pasted text, minus the two
// fixed waits on that path: RecordingService::stopSettle, after the file is finished, and
// OutputService::pasteDelay, between setting the clipboard and the paste keystroke.
// Subtracting the constants rather than timing around the waits keeps any overshoot of those
// timers in the figure (it is the event loop's, so Murvane's). The X server's and the text
// window's own work for the paste are in the figure too. The recording before each stop (three
// seconds of speech fed through a private PulseAudio daemon) is not timed, and each run starts
// with one untimed dictation that connects to the service and loads the model. Time is the mean;
// counters: "median_ms" and "max_ms" of the same figure (a loaded machine gives single slow
// dictations), "delivered_ms" the mean of the part up to the paste keystroke, the same waits
// subtracted.
//
// Run under an X server with XTEST, e.g. `xvfb-run -a build/bench/bench_dictation_latency`.
// Goal: under 50 ms.

#include "app/AppCoordinator.h"
#include "app/AppSettings.h"
#include "audio/RecordingService.h"
#include "delivery/OutputService.h"
#include "fakes/LiveDictation.h"
#include "platform/KeySynthesizer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <optional>
#include <vector>

namespace {

LiveDictation* live = nullptr;

constexpr double spokenSeconds = 3.0;
constexpr int waitMs = 30000;

// Where the text window's report of the current dictation's text is awaited.
struct PasteWatch {
    QString expected;
    QElapsedTimer clock;
    std::optional<qint64> seenNs;
    QEventLoop* loop = nullptr;
};

// Runs the event loop (which answers the text window's clipboard request) until the window
// reports the text or the time is up.
bool waitForPaste(PasteWatch& watch) {
    if (watch.seenNs)
        return true;
    QEventLoop loop;
    watch.loop = &loop;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    watch.loop = nullptr;
    return watch.seenNs.has_value();
}

// Args: online (1) or offline Whisper (0); clean-up on (1) or off (0).
void stopToPastedText(benchmark::State& state) {
    const bool online = state.range(0) == 1;
    const bool refine = state.range(1) == 1;
    AppCoordinator& coordinator = live->coordinator();
    live->settings().setProcessingMode(online ? ProcessingMode::online : ProcessingMode::offline);
    live->settings().setRefineWithLLM(refine);
    if (!live->openTextWindow()) {
        state.SkipWithError("the text window did not take the focus");
        return;
    }
    PasteWatch watch;
    live->window().onLine([&watch](const QString& line) {
        if (watch.seenNs || !line.startsWith(QStringLiteral("text:")) ||
            !line.endsWith(watch.expected))
            return;
        watch.seenNs = watch.clock.nsecsElapsed();
        if (watch.loop)
            watch.loop->quit();
    });

    const qint64 fixedWaitsNs =
        std::chrono::nanoseconds(RecordingService::stopSettle + OutputService::pasteDelay).count();
    double deliveredMs = 0;
    int dictation = 0;
    // One dictation: recorded untimed, then stopped with the clock running. False on failure.
    const auto dictate = [&](qint64* totalNs, qint64* deliveredNs) {
        watch.expected = QStringLiteral("Dictation number %1.").arg(++dictation);
        watch.seenNs.reset();
        live->service().setNextUpload({QStringLiteral("completed"), {watch.expected}, 0});
        live->service().setRefineResult(watch.expected);
        live->recognizers().setSegments({watch.expected});
        QCoro::waitFor(coordinator.toggleRecording());
        if (coordinator.phase() != AppPhase::recording() || !live->speak(spokenSeconds))
            return false;
        watch.clock.start();
        QCoro::waitFor(coordinator.toggleRecording());
        *deliveredNs = watch.clock.nsecsElapsed();
        if (!waitForPaste(watch))
            return false;
        *totalNs = *watch.seenNs;
        return coordinator.phase() == AppPhase::idle();
    };

    qint64 totalNs = 0;
    qint64 deliveredNs = 0;
    if (!dictate(&totalNs, &deliveredNs)) {
        state.SkipWithError("the warm-up dictation did not reach the text window");
        return;
    }
    std::vector<double> totalsMs;
    for (auto _ : state) {
        if (!dictate(&totalNs, &deliveredNs)) {
            state.SkipWithError("the dictation did not reach the text window");
            return;
        }
        totalsMs.push_back(double(totalNs - fixedWaitsNs) / 1e6);
        state.SetIterationTime(totalsMs.back() / 1e3);
        deliveredMs += double(deliveredNs - fixedWaitsNs) / 1e6;
    }
    std::sort(totalsMs.begin(), totalsMs.end());
    state.counters["delivered_ms"] = benchmark::Counter(deliveredMs / double(totalsMs.size()));
    state.counters["median_ms"] = benchmark::Counter(totalsMs[totalsMs.size() / 2]);
    state.counters["max_ms"] = benchmark::Counter(totalsMs.back());
}
BENCHMARK(stopToPastedText)
    ->ArgNames({"online", "cleanup"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The application's data (the icon cache of delivery destinations) goes to a throw-away home.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral(".cache")).toUtf8());
    QGuiApplication app(argc, argv);
    if (!KeySynthesizer::system().isAvailable()) {
        qCritical("needs an X server with XTEST (run under xvfb-run -a)");
        return 1;
    }
    LiveDictation dictation(QStringLiteral(MURVANE_TEST_TEXT_WINDOW));
    QString error;
    if (!dictation.start(&error)) {
        qCritical("cannot set up the dictation: %s", qPrintable(error));
        return 1;
    }
    dictation.settings().setShowNotificationOnComplete(false);
    live = &dictation;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

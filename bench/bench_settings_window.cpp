// The settings window over the real stores and settings of a temporary home: building and
// drawing it, switching panes, and erasing 5,000 recordings with their audio files. The
// window is drawn offscreen and never shown, so nothing touches the desktop's autostart folder.
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "support/TestWindowContext.h"
#include "ui/settings/SettingsWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QLoggingCategory>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Each benchmark builds its own services over a home filled with recordings, then times either the
// window or the store on top of them. The two window benchmarks share one drawing routine and
// paint into a canvas that is allocated before the timed loop. The fixed time keeps the
// recordings' dates the same from run to run. Set-up, checks and the deletion of old panes are
// kept off the clock by pausing it.
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());

// Lays the window out as showing it would, and draws it.
void draw(SettingsWindow& window, QImage& canvas) {
    // A window that is never shown gets no layout pass from a show event, so pending layout
    // requests are delivered and the layout activated by hand. Without this, render could paint
    // widgets at stale positions.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout())
        window.layout()->activate();
    QPainter painter(&canvas);
    window.render(&painter);
}

// The services with `count` recordings of the user, each with an audio file.
std::unique_ptr<TestWindowContext> servicesWith(int count) {
    auto services = std::make_unique<TestWindowContext>(TestWindowContext::Options{});
    const QString user = TestWindowContext::defaultUser;
    QList<StoredRecording> recordings;
    recordings.reserve(count);
    const QString folder = QDir(services->home()).filePath("users/" + user + "/recordings");
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        // Recordings lie one minute apart, newest first: with 100 of them the first is at 12:00
        // and the last at 10:21.
        StoredRecording recording = StatsSeed::said(kNow.addSecs(-60LL * i), 30);
        recording.fileName = recording.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
        QFile audio(folder + "/" + recording.fileName);
        audio.open(QIODevice::WriteOnly);
        recordings.append(recording);
    }
    StatsSeed::writeIndex(services->home(), user, recordings);
    // The index and audio files are on disk before the user is switched to, so the store has them
    // to read.
    services->switchUser(user);
    return services;
}

void BM_OpenAndDraw(benchmark::State& state) {
    const auto services = servicesWith(100);
    QImage canvas(SettingsWindow::contentSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The window is built and destroyed within each iteration, so the figure includes both.
        SettingsWindow window(services->context(), SettingsTab::general);
        window.resize(SettingsWindow::contentSize);
        draw(window, canvas);
    }
}

void BM_TabSwitch(benchmark::State& state) {
    const auto services = servicesWith(100);
    QImage canvas(SettingsWindow::contentSize, QImage::Format_ARGB32_Premultiplied);
    SettingsWindow window(services->context(), SettingsTab::general);
    window.resize(SettingsWindow::contentSize);
    draw(window, canvas);
    // The list ends with the tab the window starts on, so every step, including the wrap from the
    // fourth entry to the first, selects a different tab.
    const SettingsTab tabs[] = {SettingsTab::recording, SettingsTab::privacy,
                                SettingsTab::vocabulary, SettingsTab::general};
    int next = 0;
    for (auto _ : state) {
        window.selectTab(tabs[next++ % 4]);
        draw(window, canvas);
        state.PauseTiming();
        // No event loop runs here, so panes released through deleteLater would pile up unless
        // their deletion is delivered explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the old pane
        state.ResumeTiming();
    }
}

void BM_EraseAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Erasing empties the store, so every iteration needs a freshly filled home.
        const auto services = servicesWith(static_cast<int>(state.range(0)));
        RecordingsStore& store = services->recordings();
        const QList<StoredRecording> all = store.recordings().toList();
        state.ResumeTiming();
        store.deleteRecordings(all);
        store.flush();
        state.PauseTiming();
        if (!store.recordings().isEmpty())
            state.SkipWithError("recordings left after erasing");
        state.ResumeTiming();
    }
}

// Runs during static initialization, so the filter is in place before any benchmark starts.
[[maybe_unused]] const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*.info=false"));
    return true;
}();

} // namespace

BENCHMARK(BM_OpenAndDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TabSwitch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EraseAll)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The transcripts window over 10,000 recordings in a temporary home: opening and drawing it,
// opening the detail page of a 1 MB transcript, and a switch between layers. The window is
// drawn offscreen and never shown, so no cross-fade runs: the switches are timed without it.
#include "fakes/StatsSeed.h"
#include "stores/RecordingsStore.h"
#include "support/TestWindowContext.h"
#include "ui/FontLoader.h"
#include "ui/transcripts/TranscriptListModel.h"
#include "ui/transcripts/TranscriptsHome.h"
#include "ui/transcripts/TranscriptsViewState.h"
#include "ui/transcripts/TranscriptsWindow.h"

#include <QCoreApplication>
#include <QImage>
#include <QLayout>
#include <QLoggingCategory>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), QTimeZone::utc());
const QSize kWindowSize(900, 640);

// Lays the window out as showing it would, and draws its shown layer, once the home's list
// holds its days (a long list is grouped on a worker).
void draw(TranscriptsWindow& window, QImage& canvas) {
    const TranscriptListModel& list = static_cast<TranscriptsHome*>(window.home())->model();
    while (!list.isComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (window.layout())
        window.layout()->activate();
    QPainter painter(&canvas);
    window.render(&painter);
}

// The services with `count` recordings over the last weeks, the newest with a transcript of
// about a megabyte: one paragraph, or paragraphs of about 2 KB.
std::unique_ptr<TestWindowContext> servicesWith(int count, bool paragraphs = false) {
    FontLoader::registerBundledFonts(); // the text is laid out in the app's own font
    auto services = std::make_unique<TestWindowContext>(TestWindowContext::Options{});
    QList<StoredRecording> recordings;
    recordings.reserve(count);
    for (int i = 0; i < count; ++i)
        recordings.append(StatsSeed::said(kNow.addSecs(-600LL * i), 40));
    QString megabyte;
    for (int sentence = 1; megabyte.size() < 1'000'000; ++sentence) {
        // Accented: a text that is not all ASCII is the slow case of counting and layout.
        megabyte += QStringLiteral("Please send the quarterly report to María before Friday.");
        megabyte += paragraphs && sentence % 36 == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    recordings.first().status = RecordingStatus::succeeded(megabyte);
    StatsSeed::writeIndex(services->home(), TestWindowContext::defaultUser, recordings);
    services->switchUser(TestWindowContext::defaultUser);
    return services;
}

TranscriptsWindow::Callbacks callbacks() {
    return {.openSettings = [] {}, .manageFormats = [] {}, .openUrl = [](const QUrl&) {}};
}

void BM_OpenWindow(benchmark::State& state) {
    const auto fixture = servicesWith(10'000);
    TestWindowContext& services = *fixture;
    QImage canvas(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        TranscriptsWindow window(services.context(), callbacks());
        window.resize(kWindowSize);
        draw(window, canvas);
    }
}

// Argument 0: one paragraph (the worst case of the text layout), 1: paragraphs of about 2 KB.
void BM_OpenDetailOfAMegabyte(benchmark::State& state) {
    const auto fixture = servicesWith(10'000, state.range(0) == 1);
    TestWindowContext& services = *fixture;
    QImage canvas(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    TranscriptsWindow window(services.context(), callbacks());
    window.resize(kWindowSize);
    draw(window, canvas);
    const StoredRecording largest = services.recordings().recordings().first();
    for (auto _ : state) {
        window.state().openDetail(largest);
        draw(window, canvas);
        state.PauseTiming();
        window.state().closeDetail();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// The format-history page over the detail page and back: a page built and destroyed, the top
// layer drawn each time.
void BM_LayerSwitch(benchmark::State& state) {
    const auto fixture = servicesWith(10'000);
    TestWindowContext& services = *fixture;
    QImage canvas(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    TranscriptsWindow window(services.context(), callbacks());
    window.resize(kWindowSize);
    window.state().openDetail(services.recordings().recordings().at(1));
    draw(window, canvas);
    bool open = false;
    for (auto _ : state) {
        open = !open;
        window.state().setShowingFormatHistory(open);
        draw(window, canvas);
        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

[[maybe_unused]] const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*.info=false"));
    return true;
}();

} // namespace

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDetailOfAMegabyte)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerSwitch)->Unit(benchmark::kMillisecond);

// The statistics page over 10,000 and 100,000 recordings, for 30 days and all time: one refresh
// (figures, every card, layout and an offscreen drawing of the page) and one move of the pointer
// over the daily chart (hover marks, and the drawing of what they change). The page reads a UTC
// clock as the app's does, over transcripts that are not all ASCII. bench_stalls_window times
// the period switch on the page the app's own window builds.
#include "StoreBenchFixture.h"
#include "delivery/AppIconCache.h"
#include "ui/stats/DailyActivityCard.h"
#include "ui/stats/RangeSelector.h"
#include "ui/stats/StatsView.h"

#include <QApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace StoreBench;

// A shown page of the period over the fixture, laid out at 900 × 640.
struct PageBench {
    PageBench(int count, StatsRangePeriod period)
        : icons(QString())
        , page(
              fixture(count).store(), icons, [] { return kNow.toUTC(); }, kZone, [] {}) {
        page.resize(900, 640);
        page.show();
        page.refresh();
        QCoreApplication::processEvents();
        if (period != StatsRangePeriod::thirtyDays)
            page.rangeSelector()->setSelection(period);
        QCoreApplication::processEvents();
    }

    AppIconCache icons;
    StatsView page;
    QImage canvas{900, 640, QImage::Format_ARGB32_Premultiplied};
};

StatsRangePeriod periodOf(const benchmark::State& state) {
    return state.range(1) == 0 ? StatsRangePeriod::thirtyDays : StatsRangePeriod::allTime;
}

void BM_Refresh(benchmark::State& state) {
    PageBench bench(static_cast<int>(state.range(0)), periodOf(state));
    for (auto _ : state) {
        bench.page.refresh();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QPainter painter(&bench.canvas);
        bench.page.render(&painter);
    }
    state.SetLabel(rawValue(periodOf(state)).toStdString());
}

void BM_HoverMove(benchmark::State& state) {
    PageBench bench(static_cast<int>(state.range(0)), periodOf(state));
    DailyActivityCard* card = bench.page.dailyCard();
    QWidget* surface = card->plotSurface();
    const int count = static_cast<int>(card->plotRect().width());
    int step = 0;
    for (auto _ : state) {
        // Across the plot, one day after another.
        const QPointF at((step++ * 7) % std::max(count, 1), surface->height() / 2.0);
        QMouseEvent move(QEvent::MouseMove, at, surface->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &move);
        // Draws what the move changed, as the window system would ask.
        QCoreApplication::processEvents();
    }
    state.SetLabel(rawValue(periodOf(state)).toStdString());
}

} // namespace

BENCHMARK(BM_Refresh)->ArgsProduct({{10'000, 100'000}, {0, 1}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverMove)->ArgsProduct({{10'000, 100'000}, {0, 1}})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

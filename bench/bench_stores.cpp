// Recordings store at 10,000 and 100,000 recordings: loading the index, one status change with
// its save, and the statistics page data for each period.
#include "StoreBenchFixture.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

using namespace StoreBench;

void BM_LoadIndex(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordingsStore store(f.root());
        store.switchUser(QStringLiteral("bench"));
        benchmark::DoNotOptimize(store.recordings().size());
    }
    state.SetComplexityN(state.range(0));
}

void BM_StatusChangeWithSave(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    const QUuid id = store.recordings().at(store.recordings().size() / 2).id;
    int n = 0;
    for (auto _ : state)
        store.update(id, RecordingStatus::succeeded(QStringLiteral("take %1").arg(++n)));
    state.SetComplexityN(state.range(0));
}

void BM_StatsPageData(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    const auto period = static_cast<StatsRangePeriod>(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.statsPageData(period, kNow, kZone).summary.totalWords);
    state.SetLabel(rawValue(period).toStdString());
}

} // namespace

BENCHMARK(BM_LoadIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusChangeWithSave)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsPageData)
    ->ArgsProduct({{10'000, 100'000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

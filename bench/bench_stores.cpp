// Recordings store at 10,000 and 100,000 recordings: loading the index, one status change (the
// time its caller waits, and the time until the index on disk holds it), and the statistics page
// data for each period. Goals at 100,000: a status change holds its caller at most 16 ms, a load
// takes at most 500 ms (the load in a fresh process: BM_LoadIndexFreshProcess, which also reports
// the process's memory after the load and its peak once changes have been written).
#include "StoreBenchFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string_view>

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

// The load the user waits for: the first one of a fresh process, at launch or sign-in, whose
// memory is all new (a load repeated in one process reuses the memory the last one freed and
// takes a fraction of the time). Each iteration runs this program again with
// --load-once <data folder>, which loads the index once and prints the milliseconds it took, its
// resident memory then, its peak after some changes have been written and its resident memory
// after that (MB).
void BM_LoadIndexFreshProcess(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    f.store().flush();
    double longestMs = 0;
    double loadedMb = 0;
    double peakMb = 0;
    double writtenMb = 0;
    for (auto _ : state) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--load-once"), f.root()});
        if (!child.waitForFinished(120'000) || child.exitCode() != 0) {
            state.SkipWithError("the loading process failed");
            break;
        }
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const double ms = figures.value(0).toDouble();
        state.SetIterationTime(ms / 1e3);
        longestMs = std::max(longestMs, ms);
        loadedMb = std::max(loadedMb, figures.value(1).toDouble());
        peakMb = std::max(peakMb, figures.value(2).toDouble());
        writtenMb = std::max(writtenMb, figures.value(3).toDouble());
    }
    state.counters["max_ms"] = benchmark::Counter(longestMs);
    state.counters["loaded_mb"] = benchmark::Counter(loadedMb);
    state.counters["peak_mb"] = benchmark::Counter(peakMb);
    state.counters["written_mb"] = benchmark::Counter(writtenMb);
}

// A figure of /proc/self/status in MB ("VmRSS", "VmHWM").
double memoryMb(const QByteArray& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

int loadOnce(const QString& root) {
    QElapsedTimer clock;
    clock.start();
    RecordingsStore store(root);
    store.switchUser(QStringLiteral("bench"));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const double loadedMb = memoryMb("VmRSS");
    if (store.recordings().isEmpty())
        return 1;
    const QUuid id = store.recordings().at(store.recordings().size() / 2).id;
    for (int n = 0; n < 20; ++n) {
        store.update(id, RecordingStatus::succeeded(QStringLiteral("take %1").arg(n)));
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    store.flush();
    std::printf("%.1f %.1f %.1f %.1f\n", ms, loadedMb, memoryMb("VmHWM"), memoryMb("VmRSS"));
    return 0;
}

// The time the GUI thread is held by one status change: the change, then the event loop's turn
// in which the writer takes its snapshot when its thread is free. Changes come 10 ms apart. The
// mean, in "max_ms" the longest (a change that pays for the snapshot of the list) and in
// "first_ms" the first change after the load, whose snapshot finds the list's memory cold.
void BM_StatusChange(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    const QUuid id = store.recordings().at(store.recordings().size() / 2).id;
    int n = 0;
    double longestMs = 0;
    double firstMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        store.update(id, RecordingStatus::succeeded(QStringLiteral("take %1").arg(++n)));
        QCoreApplication::processEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        longestMs = std::max(longestMs, ms);
        if (n == 1)
            firstMs = ms;
        QThread::msleep(10);
    }
    store.flush();
    state.counters["max_ms"] = benchmark::Counter(longestMs);
    state.counters["first_ms"] = benchmark::Counter(firstMs);
}

// Encoding the whole index, as each write does before it writes the bytes.
void BM_EncodeIndex(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    for (auto _ : state)
        benchmark::DoNotOptimize(IndexFile::encode(store.recordings()).size());
}

// One status change until the index on disk holds it.
void BM_StatusChangeOnDisk(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    const QUuid id = store.recordings().at(store.recordings().size() / 2).id;
    int n = 0;
    for (auto _ : state) {
        store.update(id, RecordingStatus::succeeded(QStringLiteral("take %1").arg(++n)));
        store.flush();
    }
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
BENCHMARK(BM_LoadIndexFreshProcess)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusChange)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeIndex)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusChangeOnDisk)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsPageData)
    ->ArgsProduct({{10'000, 100'000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*=false"));
    if (argc == 3 && std::string_view(argv[1]) == "--load-once")
        return loadOnce(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

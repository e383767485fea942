// Recordings store at 10,000 and 100,000 recordings: loading the index, one status change (the
// time its caller waits, and the time until the index on disk holds it), and the statistics page
// data for each period. Goals at 100,000: a status change holds its caller at most 16 ms, a load
// takes at most 500 ms.
#include "stores/IndexFile.h"
#include "stores/RecordingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {

const QTimeZone kZone("Europe/Berlin");
const QDateTime kNow(QDate(2026, 6, 15), QTime(12, 0), kZone);

QString transcript(QRandomGenerator& random) {
    static const QStringList kWords{"please", "send",   "the", "report", "to", "Maria",
                                    "before", "Friday", "and", "remind", "me", "tomorrow"};
    QStringList words;
    const int count = 10 + random.bounded(60);
    for (int i = 0; i < count; ++i)
        words << kWords.at(random.bounded(kWords.size()));
    return words.join(QLatin1Char(' '));
}

// A data folder with one user whose index holds `count` recordings made over two years, newest
// first, each with its (small) audio file.
class Fixture {
public:
    explicit Fixture(int count) {
        const QString folder = m_dir.path() + "/users/bench/recordings";
        QDir().mkpath(folder);
        QFile marker(m_dir.path() + "/.legacy-store-migrated");
        marker.open(QIODevice::WriteOnly);
        QRandomGenerator random(42);
        const DeliveryDestination apps[] = {
            {"firefox", "Firefox"}, {"org.gnome.gedit", "Text Editor"}, {"slack", "Slack"}};
        const QString languages[] = {"en", "de", "hi"};
        QList<StoredRecording> records;
        records.reserve(count);
        const qint64 span = 2LL * 365 * 86400;
        for (int i = 0; i < count; ++i) {
            StoredRecording r;
            r.id = QUuid::createUuid();
            r.createdAt = kNow.addSecs(-span * i / count - random.bounded(600));
            r.fileName = r.id.toString(QUuid::WithoutBraces).toUpper() + ".m4a";
            r.fileSize = 20000 + random.bounded(100000);
            r.duration = 5 + random.bounded(120.0);
            r.status = i % 20 == 0 ? RecordingStatus::failed("Upload failed.")
                                   : RecordingStatus::succeeded(transcript(random));
            r.deliveredTo = apps[random.bounded(3)];
            r.language = languages[random.bounded(3)];
            r.wasOnline = random.bounded(2) == 0;
            QFile audio(folder + "/" + r.fileName);
            audio.open(QIODevice::WriteOnly);
            records.append(r);
        }
        IndexFile::write(folder + "/index.json", records);
        m_store = std::make_unique<RecordingsStore>(m_dir.path());
        m_store->switchUser(QStringLiteral("bench"));
    }

    QString root() const { return m_dir.path(); }
    RecordingsStore& store() { return *m_store; }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingsStore> m_store;
};

Fixture& fixture(int count) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[count];
    if (!slot)
        slot = std::make_unique<Fixture>(count);
    return *slot;
}

void BM_LoadIndex(benchmark::State& state) {
    Fixture& f = fixture(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        RecordingsStore store(f.root());
        store.switchUser(QStringLiteral("bench"));
        benchmark::DoNotOptimize(store.recordings().size());
    }
    state.SetComplexityN(state.range(0));
}

// The time the GUI thread is held by one status change: the change, then the event loop's turn
// in which the writer takes its snapshot when its thread is free. Changes come 10 ms apart. The
// mean, and in "max_ms" the longest: a change that pays for the snapshot of the list.
void BM_StatusChange(benchmark::State& state) {
    RecordingsStore& store = fixture(static_cast<int>(state.range(0))).store();
    const QUuid id = store.recordings().at(store.recordings().size() / 2).id;
    int n = 0;
    double longestMs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        store.update(id, RecordingStatus::succeeded(QStringLiteral("take %1").arg(++n)));
        QCoreApplication::processEvents();
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1e3);
        longestMs = std::max(longestMs, ms);
        QThread::msleep(10);
    }
    store.flush();
    state.counters["max_ms"] = benchmark::Counter(longestMs);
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
BENCHMARK(BM_StatusChange)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatusChangeOnDisk)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatsPageData)
    ->ArgsProduct({{10'000, 100'000}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.murvane.mac.*=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

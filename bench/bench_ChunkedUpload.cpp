// Peak memory of a 20-chunk upload to the fake service: the body streams from the chunk files,
// so the process grows by about one chunk's size at most, not by the whole recording.

#include "fakes/FakeMurvaneService.h"
#include "service/MRVEndpoints.h"
#include "service/MurvaneAPI.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// The benchmark writes its chunk files, starts the fake service in this same process, sends the
// chunks through the client and turns the growth in peak memory into counters and a verdict. The
// baseline is read after the files and the service exist, so their cost stays out of the figure.
// Because the service shares the process, upload bodies it kept would count as growth, so keeping
// them is switched off before it starts.
constexpr int Chunks = 20;
constexpr qint64 ChunkBytes = 8 * 1024 * 1024;

qint64 peakResidentBytes() {
    // Linux gives ru_maxrss in KiB, hence the factor of 1024. It is a high-water mark that never
    // falls, so two readings differ only by growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<qint64>(usage.ru_maxrss) * 1024;
}

bool writeChunk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1024 * 1024, '\0');
    for (qsizetype i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 7919) & 0xff);
    // Eight blocks of 1 MiB make exactly 8 MiB. ChunkBytes must stay a multiple of the block size,
    // or the last block overshoots it.
    for (qint64 written = 0; written < ChunkBytes; written += block.size())
        if (file.write(block) != block.size())
            return false;
    return true;
}

void BM_ChunkedUploadPeakMemory(benchmark::State& state) {
    QTemporaryDir dir;
    QStringList paths;
    QList<double> durations;
    for (int i = 0; i < Chunks; ++i) {
        paths.append(dir.filePath(QStringLiteral("chunk-%1.m4a").arg(i)));
        durations.append(900.0);
        if (!writeChunk(paths.last())) {
            state.SkipWithError("cannot write the chunk files");
            return;
        }
    }
    FakeMurvaneService service;
    service.setKeepUploadBodies(false);
    if (!service.start()) {
        state.SkipWithError("cannot start the fake service");
        return;
    }
    MRVEndpoints::apiBaseOverride() = service.baseUrl();
    MurvaneAPI api;
    const QString token = service.accessToken();

    const qint64 before = peakResidentBytes();
    for (auto _ : state) {
        const auto result = QCoro::waitFor(api.processNoteV2Chunked(
            token, paths, durations, QStringLiteral("en"), QStringLiteral("recording")));
        if (!result.ok()) {
            state.SkipWithError(result.error().message().toStdString().c_str());
            return;
        }
    }
    const qint64 growth = peakResidentBytes() - before;
    // Relies on the upload being the newest request in the list, which must not be empty here.
    const RecordedRequest upload = service.requests().constLast();
    state.counters["chunkMiB"] = static_cast<double>(ChunkBytes) / (1 << 20);
    state.counters["uploadMiB"] = static_cast<double>(upload.bodySize) / (1 << 20);
    state.counters["peakGrowthMiB"] = static_cast<double>(growth) / (1 << 20);
    state.SetBytesProcessed(state.iterations() * upload.bodySize);
    // The limit is 16 MiB across all the iterations together, while each one sends 160 MiB of
    // chunks.
    if (upload.parts.size() < Chunks)
        state.SkipWithError("the service did not receive every chunk");
    else if (growth > 2 * ChunkBytes)
        state.SkipWithError("peak memory grew by more than two chunks");
}

BENCHMARK(BM_ChunkedUploadPeakMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Compaction and chunking of a one-hour import (speech, MP3 at 44.1 kHz), with peak memory.
#include "audio/AudioPreparer.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Both benchmarks take the same MP3, made once by ffmpeg in a temporary folder that lives until
// the process exits, and pass it to AudioPreparer, waiting for each task to end. They then delete
// the output and report speed relative to playback and the memory peak. The main function asks for
// the MP3 before any benchmark runs, so the encoding is never timed.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// An hour of the test data's speech recording, looped.
const QString& oneHourFile() {
    // The static initializer runs ffmpeg on the first call only. The input loops endlessly, so "-t
    // 3600" is what ends the file, and the wait allows ten minutes.
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("hour.mp3"));
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {"-v", "error", "-y", "-stream_loop", "-1", "-i",
                      QStringLiteral(MURVANE_TESTDATA_DIR "/speech-en-11s.wav"), "-t", "3600",
                      "-ar", "44100", file});
        ffmpeg.waitForFinished(600000);
        return file;
    }();
    return path;
}

// The peak covers the process since its start, so a later benchmark reports at least what an
// earlier one reached. RUSAGE_SELF leaves out the ffmpeg child.
double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void compactOneHour(benchmark::State& state) {
    const QString input = oneHourFile();
    for (auto _ : state) {
        const auto compacted = QCoro::waitFor(AudioPreparer::ensureCompact(input));
        if (compacted.failure)
            state.SkipWithError(compacted.failure->message().toUtf8().constData());
        QFile::remove(compacted.path);
    }
    // A rate counter is divided by the elapsed time, which UseRealTime makes wall time: an hour
    // handled in 30 seconds gives 120.
    state.counters["realtime_factor"] =
        benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(compactOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void chunkOneHour(benchmark::State& state) {
    const QString input = oneHourFile();
    for (auto _ : state) {
        const auto chunked = QCoro::waitFor(AudioPreparer::chunkForUpload(input, 900.0));
        if (chunked.failure)
            state.SkipWithError(chunked.failure->message().toUtf8().constData());
        for (const auto& chunk : chunked.chunks)
            QFile::remove(chunk.path);
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(3600.0 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(chunkOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    oneHourFile();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// CPU cost of the capture pipeline per second of microphone audio: conversion to float,
// resampling to 16 kHz mono, AAC encoding into the file, the level of every block.
#include "audio/AacFileWriter.h"
#include "audio/CaptureDelegate.h"
#include "audio/FileBox.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// One second of a 48 kHz stereo 16-bit device in 10 ms blocks, as the audio server delivers.
void captureOneSecond(benchmark::State& state) {
    const int rate = 48000;
    const int channels = 2;
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(channels);
    format.setSampleFormat(QAudioFormat::Int16);
    std::vector<std::int16_t> second(static_cast<std::size_t>(rate * channels));
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::int16_t>(8000 * std::sin(double(i / channels) * 0.05));
    const auto* bytes = reinterpret_cast<const char*>(second.data());
    const qint64 block = rate / 100 * channels * 2;

    QTemporaryDir dir;
    QString error;
    auto fileBox = std::make_shared<FileBox>(
        AacFileWriter::create(dir.filePath(QStringLiteral("bench.m4a")), &error));
    CaptureDelegate delegate(format, fileBox, nullptr);
    for (auto _ : state) {
        for (qint64 offset = 0; offset < qint64(second.size() * 2); offset += block)
            delegate.write(bytes + offset, block);
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    fileBox->close();
    state.counters["audio_seconds_per_iteration"] = 1;
}
BENCHMARK(captureOneSecond)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

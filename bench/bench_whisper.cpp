// Whisper engine benchmarks on random-weight f16 models in the tiny (4 layers, 384), base (6, 512)
// and small (12, 768) layouts, built from the header, filters and vocabulary of the tiny
// test model. Encoder time per 30 s window, decoder time per token, and end-to-end time with the
// peak resident memory for 5 s and 11 s of speech. Decoder tokens are also timed while other
// threads keep every core busy, as when the machine is shared.
#include "support/RandomWhisperModel.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"
#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperEncoder.h"
#include "whisper/WhisperMelFeatures.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cblas.h>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using RandomWhisperModel::Layout;
using RandomWhisperModel::Layouts;

const std::filesystem::path TestData = MURVANE_TESTDATA_DIR;
constexpr const char* TestFiles[] = {"ggml-tiny-vocab-only.bin", "speech-en-11s.wav"};

// The model file of a layout, written once per run into the temporary folder.
std::string modelFile(const Layout& layout) {
    static std::map<std::string, std::string> written;
    if (const auto it = written.find(layout.name); it != written.end())
        return it->second;
    const auto path = std::filesystem::temp_directory_path() /
                      ("murvane-bench-whisper-" + std::string(layout.name) + ".bin");
    if (!RandomWhisperModel::write(TestData / "ggml-tiny-vocab-only.bin", layout, path))
        return {};
    written[layout.name] = path.string();
    return path.string();
}

std::vector<float> speech(double seconds) {
    std::ifstream wav(TestData / "speech-en-11s.wav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(wav)), {});
    size_t offset = 12;
    while (offset + 8 <= bytes.size() && std::memcmp(bytes.data() + offset, "data", 4) != 0) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + offset + 4, 4);
        offset += 8 + size;
    }
    offset += 8;
    const size_t count =
        std::min((bytes.size() - offset) / 2, static_cast<size_t>(seconds * 16000));
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        int16_t value = 0;
        std::memcpy(&value, bytes.data() + offset + 2 * i, 2);
        samples[i] = static_cast<float>(value) / 32768.0f;
    }
    return samples;
}

struct Loaded {
    std::shared_ptr<const GgmlModelFile> file;
    std::unique_ptr<WhisperModel> model;
};

Loaded& loaded(const Layout& layout) {
    static std::map<std::string, Loaded> models;
    auto& entry = models[layout.name];
    if (!entry.model) {
        entry.file = GgmlModelFile::open(QString::fromStdString(modelFile(layout))).file;
        entry.model = WhisperModel::load(entry.file).model;
    }
    return entry;
}

long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

void encoder(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    openblas_set_num_threads(1);
    auto& entry = loaded(layout);
    const WhisperMelFeatures mel(entry.file->melFilters(), 80);
    const auto samples = speech(11);
    const auto spectrogram = mel.compute(samples.data(), samples.size(), 3000);
    WhisperThreadPool pool(static_cast<int>(state.range(1)));
    WhisperEncoder encoder(*entry.model, pool);
    for (auto _ : state)
        benchmark::DoNotOptimize(encoder.encode(spectrogram));
    state.SetLabel(std::string(layout.name) + ", " + std::to_string(state.range(1)) + " threads");
}

void decodeTokens(benchmark::State& state, const Layout& layout, int threads) {
    openblas_set_num_threads(1);
    auto& entry = loaded(layout);
    WhisperThreadPool pool(threads);
    WhisperDecoder decoder(*entry.model, pool);
    decoder.setAudio(std::vector<float>(static_cast<size_t>(1500) * layout.state, 0.1f));
    std::vector<float> hidden;
    std::vector<float> logits;
    const int token = 50258;
    for (auto _ : state) {
        if (decoder.position() >= 440)
            decoder.reset();
        decoder.forward(&token, 1, hidden);
        decoder.logits(hidden.data(), logits);
    }
    state.SetLabel(std::string(layout.name) + ", " + std::to_string(threads) + " threads");
}

void decoderToken(benchmark::State& state) {
    decodeTokens(state, Layouts[state.range(0)], static_cast<int>(state.range(1)));
}

// The same with as many busy threads besides as the machine has cores.
void decoderTokenUnderLoad(benchmark::State& state) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> load;
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
        load.emplace_back([&stop] {
            unsigned long spins = 0;
            while (!stop.load(std::memory_order_relaxed))
                benchmark::DoNotOptimize(++spins);
        });
    }
    decodeTokens(state, Layouts[state.range(0)], static_cast<int>(state.range(1)));
    stop = true;
    for (std::thread& thread : load)
        thread.join();
}

// Greedy decoding of a fixed number of tokens (random weights never end a window by themselves):
// 16 tokens for the 5 s clip and 36 for the 11 s clip, about what speech of that length gives.
void endToEnd(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    const double seconds = static_cast<double>(state.range(1));
    GgmlWhisperRecognizerFactory factory(8);
    auto created = factory.create(QString::fromStdString(modelFile(layout)));
    const auto samples = speech(seconds);
    WhisperDecodingOptions options;
    options.language = QStringLiteral("en");
    options.sampleLength = seconds <= 5 ? 16 : 36;
    options.temperatureFallbackCount = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(created.recognizer->transcribe(samples, options, {}));
    state.counters["peak_MB"] = static_cast<double>(peakResidentKilobytes()) / 1024.0;
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(modelFile(layout))) / 1048576.0;
    state.SetLabel(std::string(layout.name) + ", " + std::to_string(state.range(1)) + " s");
}

} // namespace

BENCHMARK(encoder)->ArgsProduct({{0, 1, 2}, {8, 2}})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(decoderToken)
    ->ArgsProduct({{0, 1, 2}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(decoderTokenUnderLoad)
    ->ArgsProduct({{0}, {2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(endToEnd)
    ->ArgsProduct({{0, 1, 2}, {5, 11}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv) {
    for (const char* name : TestFiles) {
        if (!std::filesystem::exists(TestData / name)) {
            std::fprintf(stderr, "bench_whisper: the test data file %s is missing\n",
                         (TestData / name).c_str());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

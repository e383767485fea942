// Whisper engine benchmarks on random-weight models built from the header, filters and vocabulary
// of the tiny test model: f16 in the tiny (4 layers, 384), base (6, 512) and small (12,
// 768) layouts, and the model offline users get, large-v3-turbo in q5_0 (32 encoder and 4 decoder
// layers, 1280, 128 mels). Encoder time per 30 s window, decoder time per token, and end-to-end
// time with the peak resident memory for 5 s and 11 s of speech. Decoder tokens are also timed
// while other threads keep every core busy, as when the machine is shared.
//
// For large-v3-turbo the goals are printed beside the figures (`goal_ms`), with what makes
// figures comparable across machines: the encoder's GFLOP/s against the f32 FMA peak of the
// cores it runs on, both nominal (cores × lanes × 2 × FMA units × clock, from /proc/cpuinfo:
// `peak_GFLOP/s`, `pct_of_peak`) and measured (independent FMAs on as many threads, the best of
// three: `measured_GFLOP/s`, `pct_of_measured`), and the decoder's weight bytes per token over
// its time against the bandwidth of a memory copy on as many threads (bytes copied per second).
// The goals: encoder ≥ 60 % of peak, decoder ≥ 70 % of the copy bandwidth; on an 8-core AVX2
// machine also the absolute times in `goal_ms`. `peak_MB` holds for endToEnd run on its own
// (--benchmark_filter=endToEnd/3/): the models other benchmarks keep loaded count too.
//
// MURVANE_WHISPER_INSTRUCTIONS=avx2 runs the engine (and the peaks) as on a processor without
// AVX-512.
#include "support/RandomWhisperModel.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"
#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperEncoder.h"
#include "whisper/WhisperInstructions.h"
#include "whisper/WhisperMelFeatures.h"
#include "whisper/WhisperModel.h"
#include "whisper/WhisperThreadPool.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <immintrin.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using RandomWhisperModel::Layout;
using RandomWhisperModel::Layouts;

const std::filesystem::path TestData = MURVANE_TESTDATA_DIR;
constexpr size_t Turbo = 3;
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

double loadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0.0;
    in >> load;
    return load;
}

// Multiply-adds of one 30 s window, two flops each: the convolutions, then per layer the four
// attention projections, the two MLP products and the two attention products.
double encoderFlops(const WhisperHyperParameters& h) {
    const double n = h.audioState;
    const double t = h.audioContext;
    const double convolutions = 2.0 * (2 * t) * n * 3 * h.melCount + 2.0 * t * n * 3 * n;
    const double layer = 2.0 * t * (4 * n * n + 8 * n * n) + 2.0 * 2 * t * t * n;
    return convolutions + h.audioLayers * layer;
}

// f32 FMA peak of `threads` cores: lanes × 2 flops × 2 FMA units × clock (the clock from
// /proc/cpuinfo), with 16 lanes where AVX-512 is present, 8 with AVX2.
double peakGflops(int threads) {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    double megahertz = 0.0;
    while (std::getline(info, line)) {
        if (line.rfind("cpu MHz", 0) == 0) {
            megahertz = std::stod(line.substr(line.find(':') + 1));
            break;
        }
    }
    const int lanes = WhisperCpu::instructions() == WhisperInstructions::Avx512 ? 16 : 8;
    const int cores = std::min(threads, static_cast<int>(std::thread::hardware_concurrency()));
    return cores * lanes * 2.0 * 2.0 * megahertz / 1000.0;
}

// Twelve independent chains of FMAs, `rounds` steps each; returns something of the result so that
// the compiler keeps the work.
__attribute__((target("avx512f"))) float fmaChainsAvx512(long rounds) {
    __m512 chains[12];
    for (int i = 0; i < 12; ++i)
        chains[i] = _mm512_set1_ps(1.0f + static_cast<float>(i) * 1e-7f);
    const __m512 factor = _mm512_set1_ps(0.9999999f);
    const __m512 term = _mm512_set1_ps(1e-8f);
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll 12
        for (__m512& chain : chains)
            chain = _mm512_fmadd_ps(chain, factor, term);
    }
    __m512 sum = chains[0];
    for (int i = 1; i < 12; ++i)
        sum = _mm512_add_ps(sum, chains[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, sum);
    return lanes[0];
}

__attribute__((target("avx2,fma"))) float fmaChainsAvx2(long rounds) {
    __m256 chains[12];
    for (int i = 0; i < 12; ++i)
        chains[i] = _mm256_set1_ps(1.0f + static_cast<float>(i) * 1e-7f);
    const __m256 factor = _mm256_set1_ps(0.9999999f);
    const __m256 term = _mm256_set1_ps(1e-8f);
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll 12
        for (__m256& chain : chains)
            chain = _mm256_fmadd_ps(chain, factor, term);
    }
    __m256 sum = chains[0];
    for (int i = 1; i < 12; ++i)
        sum = _mm256_add_ps(sum, chains[i]);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sum);
    return lanes[0];
}

// The f32 FMA throughput `threads` threads reach (GFLOP/s), with the vectors the engine uses:
// the best of three runs of about 0.2 s, each thread on chains of its own. Measured once per
// number of threads.
double measuredPeakGflops(int threads) {
    static std::map<int, double> measured;
    if (const auto it = measured.find(threads); it != measured.end())
        return it->second;
    const bool avx512 = WhisperCpu::instructions() == WhisperInstructions::Avx512;
    const int lanes = avx512 ? 16 : 8;
    constexpr long Rounds = 50'000'000;
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        std::vector<std::thread> workers;
        std::atomic<float> sink{0.0f};
        const auto start = std::chrono::steady_clock::now();
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back(
                [&] { sink = sink + (avx512 ? fmaChainsAvx512(Rounds) : fmaChainsAvx2(Rounds)); });
        }
        for (std::thread& worker : workers)
            worker.join();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        const double flops = 12.0 * lanes * 2.0 * static_cast<double>(Rounds) * threads;
        best = std::max(best, flops / elapsed.count() / 1e9);
    }
    measured[threads] = best;
    return best;
}

// Bytes of weights a decoder step reads: every 2-D decoder weight but the cross-attention keys
// and values (used once per window), and the token embedding for the logits.
double decoderWeightBytes(const GgmlModelFile& file) {
    double bytes = file.tensor("decoder.token_embedding.weight")->byteSize;
    for (int l = 0;; ++l) {
        const std::string prefix = "decoder.blocks." + std::to_string(l) + ".";
        if (file.tensor(prefix + "mlp.0.weight") == nullptr)
            break;
        for (const char* name :
             {"attn.query.weight", "attn.key.weight", "attn.value.weight", "attn.out.weight",
              "cross_attn.query.weight", "cross_attn.out.weight", "mlp.0.weight", "mlp.2.weight"})
            bytes += static_cast<double>(file.tensor(prefix + name)->byteSize);
    }
    return bytes;
}

// Bytes per second (GB/s) of a 256 MB copy spread over the pool's threads, the best of three.
double copyBandwidth(WhisperThreadPool& pool) {
    constexpr size_t Bytes = size_t{256} << 20;
    static std::vector<char> from(Bytes, 1);
    static std::vector<char> to(Bytes, 0);
    double best = 0.0;
    for (int round = 0; round < 3; ++round) {
        const auto start = std::chrono::steady_clock::now();
        pool.parallelFor(Bytes, size_t{1} << 20, [&](size_t begin, size_t end) {
            std::memcpy(to.data() + begin, from.data() + begin, end - begin);
        });
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::max(best, static_cast<double>(Bytes) / elapsed.count() / 1e9);
    }
    return best;
}

void encoder(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    auto& entry = loaded(layout);
    const WhisperMelFeatures mel(entry.file->melFilters(), entry.model->hparams.melCount);
    const auto samples = speech(11);
    const auto spectrogram = mel.compute(samples.data(), samples.size(), 3000);
    const int threads = static_cast<int>(state.range(1));
    WhisperThreadPool pool(threads);
    WhisperEncoder encoder(*entry.model, pool);
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(encoder.encode(spectrogram));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double flops =
        encoderFlops(entry.model->hparams) * static_cast<double>(state.iterations());
    const double achieved = flops / seconds / 1e9;
    state.counters["GFLOP/s"] = achieved;
    state.counters["peak_GFLOP/s"] = peakGflops(threads);
    state.counters["pct_of_peak"] = 100.0 * achieved / peakGflops(threads);
    state.counters["measured_GFLOP/s"] = measuredPeakGflops(threads);
    state.counters["pct_of_measured"] = 100.0 * achieved / measuredPeakGflops(threads);
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 5000 : threads == 2 ? 15000 : 0;
        label += ", goal ≥ 60 % of peak";
    }
    state.SetLabel(label);
}

void decodeTokens(benchmark::State& state, const Layout& layout, int threads) {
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
    const double bytes = decoderWeightBytes(*entry.file) * static_cast<double>(state.iterations());
    state.counters["weight_GB/s"] = benchmark::Counter(bytes / 1e9, benchmark::Counter::kIsRate);
    state.counters["copy_GB/s"] = copyBandwidth(pool);
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 6 : threads == 2 ? 14 : 0;
        label += ", goal ≥ 70 % of copy";
    }
    state.SetLabel(label);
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
    const int threads = state.range(2) != 0 ? static_cast<int>(state.range(2)) : 8;
    // The peak counts from here: writing the model file and earlier runs take memory of their own.
    const std::string file = modelFile(layout);
    std::ofstream("/proc/self/clear_refs") << "5";
    GgmlWhisperRecognizerFactory factory(threads);
    auto created = factory.create(QString::fromStdString(file));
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
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(state.range(1)) + " s, " +
                        std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 6000 : 16000;
        state.counters["goal_peak_MB"] = 740;
    }
    state.SetLabel(label);
}

// The first transcription after a load, timed per iteration on a recognizer made just before,
// with the second on the same recognizer beside it (`second_ms`): a load leaves the engine warm
// when the two are equal.
void firstTranscription(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    GgmlWhisperRecognizerFactory factory(threads);
    const auto samples = speech(11);
    WhisperDecodingOptions options;
    options.language = QStringLiteral("en");
    options.sampleLength = 36;
    options.temperatureFallbackCount = 0;
    double second = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto created = factory.create(QString::fromStdString(modelFile(layout)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(created.recognizer->transcribe(samples, options, {}));
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(created.recognizer->transcribe(samples, options, {}));
        second +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        created.recognizer.reset();
        state.ResumeTiming();
    }
    state.counters["second_ms"] = second / static_cast<double>(state.iterations());
    state.counters["load"] = loadAverage();
    state.SetLabel(std::string(layout.name) + ", 11 s, " + std::to_string(threads) + " threads");
}

} // namespace

BENCHMARK(encoder)
    ->ArgsProduct({{0, 1, 2}, {8, 2}})
    ->ArgsProduct({{Turbo}, {2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(decoderToken)
    ->ArgsProduct({{0, 1, 2, Turbo}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(decoderTokenUnderLoad)
    ->ArgsProduct({{0}, {2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(firstTranscription)
    ->ArgsProduct({{Turbo}, {8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(endToEnd)
    ->ArgsProduct({{0, 1, 2}, {5, 11}, {8}})
    ->ArgsProduct({{Turbo}, {11}, {2, 8}})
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

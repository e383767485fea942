// Whisper engine benchmarks on random-weight models built from the header, filters and vocabulary
// of the tiny test model: f16 in the tiny (4 layers, 384), base (6, 512) and small (12,
// 768) layouts, and the model offline users get, large-v3-turbo in q5_0 (32 encoder and 4 decoder
// layers, 1280, 128 mels). Encoder time per 30 s window, the encoder's matrix product on its own,
// decoder time per token, and end-to-end time with the peak resident memory for 5 s and 11 s of
// speech. Decoder tokens are also timed while other threads keep every core busy, as when the
// machine is shared.
//
// Every figure is judged against the machine's limits, measured in the same run beside it:
// the encoder's and its product's GFLOP/s against the f32 multiply-add peak that as many threads
// reach with the vectors the kernels use (`peak_GFLOP/s`, `pct_of_peak`), and the decoder's bytes
// per token — weights, the audio's keys and values and the self-attention cache, all it reads —
// over its time against the bandwidth of as many threads reading memory (`read_GB/s`,
// `pct_of_read`), with the bandwidth of a copy beside it (`copy_GB/s`, bytes copied per second).
// The context at the top names the processor (model, flags, caches) and the kernels' instruction
// set; after the table, a summary puts the large-v3-turbo shares beside the 11 s dictation's time.
// The goals: encoder ≥ 75 % of the peak, decoder ≥ 75 % of the read bandwidth, at 2 and 8 threads;
// on an 8-core AVX2 machine also the absolute times in `goal_ms`. `peak_MB` holds for endToEnd
// run on its own (--benchmark_filter=endToEnd/3/): the models other benchmarks keep loaded count
// too.
//
// How a share is taken. On a shared host a neighbour's burst slows whatever runs during it, the
// case or the probe of its limit, so a limit probed once after a case and a case's mean over
// all its iterations can each be caught alone, and the share moves by tens of points from run
// to run. The encoder, decoder and logits cases therefore alternate: a short probe of the limit,
// a repetition of the case (one iteration, or as many as take a quarter of a second), a probe,
// and so on, ending with a probe. The limit is the best probe, the case's figure its best
// repetition, both the least disturbed rate inside the same window; the share is one over
// the other. The median repetition (`median_*`) and the lowest probe (`*_lowest`) are printed
// beside, so a disturbed run shows as a gap between best and median. Pin the run (taskset) and
// compare runs by their shares, not their times.
//
// MURVANE_WHISPER_INSTRUCTIONS=avx2 runs the engine (and the peak) as on a processor without
// AVX-512.
#include "support/RandomWhisperModel.h"
#include "whisper/GgmlModelFile.h"
#include "whisper/GgmlWhisperRecognizerFactory.h"
#include "whisper/WhisperDecoder.h"
#include "whisper/WhisperEncoder.h"
#include "whisper/WhisperGemm.h"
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
#include <functional>
#include <immintrin.h>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using RandomWhisperModel::Layout;
using RandomWhisperModel::Layouts;

const std::filesystem::path TestData = MURVANE_TESTDATA_DIR;
constexpr size_t Turbo = 3;
constexpr const char* TestFiles[] = {"ggml-tiny-vocab-only.bin", "speech-en-11s.wav"};

// A model file this run wrote, removed when the run ends.
struct WrittenModel {
    std::string path;
    explicit WrittenModel(std::string written)
        : path(std::move(written)) {}
    WrittenModel(const WrittenModel&) = delete;
    WrittenModel& operator=(const WrittenModel&) = delete;
    ~WrittenModel() {
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
};

// The model file of a layout, written once per run into the temporary folder under a name of
// this process's own: a run that rewrote the file another run has mapped would crash that run.
std::string modelFile(const Layout& layout) {
    static std::map<std::string, WrittenModel> written;
    if (const auto it = written.find(layout.name); it != written.end())
        return it->second.path;
    const auto path = std::filesystem::temp_directory_path() /
                      ("murvane-bench-whisper-" + std::to_string(getpid()) + "-" +
                       std::string(layout.name) + ".bin");
    if (!RandomWhisperModel::write(TestData / "ggml-tiny-vocab-only.bin", layout, path))
        return {};
    written.try_emplace(layout.name, path.string());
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

// ---- The machine's limits, measured in the same run as the figures ----

// A field of the first processor in /proc/cpuinfo ("model name", "flags"), as lscpu shows it.
std::string cpuField(const std::string& key) {
    std::ifstream info("/proc/cpuinfo");
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind(key, 0) == 0 && line.find(':') != std::string::npos) {
            const size_t value = line.find_first_not_of(' ', line.find(':') + 1);
            return value == std::string::npos ? std::string() : line.substr(value);
        }
    }
    return {};
}

// The data caches as the kernel reports them ("L1d 32K, L2 512K, L3 32768K").
std::string cacheSizes() {
    std::string sizes;
    for (int index = 0; index < 8; ++index) {
        const std::string folder =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/";
        std::ifstream level(folder + "level");
        std::ifstream type(folder + "type");
        std::ifstream size(folder + "size");
        std::string levelText;
        std::string typeText;
        std::string sizeText;
        if (!(level >> levelText) || !(type >> typeText) || !(size >> sizeText))
            break;
        if (typeText == "Instruction")
            continue;
        sizes += (sizes.empty() ? "L" : ", L") + levelText + (typeText == "Data" ? "d " : " ") +
                 sizeText;
    }
    return sizes;
}

const char* instructionsName(WhisperInstructions instructions) {
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
        return "AVX-512 VNNI";
    case WhisperInstructions::avx512:
        return "AVX-512";
    case WhisperInstructions::avx2:
        return "AVX2";
    case WhisperInstructions::plain:
        return "plain";
    }
    return "";
}

// Runs body(t) on `threads` threads of their own, released together once all have started, and
// gives each thread's seconds from the release until it was done.
template <class Body> std::vector<double> timedOnThreads(int threads, const Body& body) {
    std::atomic<int> started{0};
    std::atomic<bool> go{false};
    std::vector<double> seconds(static_cast<size_t>(threads));
    std::chrono::steady_clock::time_point start;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            started.fetch_add(1);
            while (!go.load(std::memory_order_acquire))
                _mm_pause();
            body(t);
            seconds[static_cast<size_t>(t)] =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
    }
    while (started.load() < threads)
        _mm_pause();
    start = std::chrono::steady_clock::now();
    go.store(true, std::memory_order_release);
    for (std::thread& worker : workers)
        worker.join();
    return seconds;
}

// The seconds until the last of them was done.
double slowest(const std::vector<double>& seconds) {
    return *std::max_element(seconds.begin(), seconds.end());
}

// Twelve independent chains of multiply-adds, `rounds` steps each, in the vectors of one
// instruction set; each returns something of the result so that the compiler keeps the work.
constexpr int Chains = 12;

__attribute__((target("avx512f"))) float fmaChainsAvx512(long rounds) {
    __m512 chains[Chains];
    for (int i = 0; i < Chains; ++i)
        chains[i] = _mm512_set1_ps(1.0f + static_cast<float>(i) * 1e-7f);
    const __m512 factor = _mm512_set1_ps(0.9999999f);
    const __m512 term = _mm512_set1_ps(1e-8f);
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll 12
        for (__m512& chain : chains)
            chain = _mm512_fmadd_ps(chain, factor, term);
    }
    __m512 sum = chains[0];
    for (int i = 1; i < Chains; ++i)
        sum = _mm512_add_ps(sum, chains[i]);
    alignas(64) float lanes[16];
    _mm512_store_ps(lanes, sum);
    return lanes[0];
}

__attribute__((target("avx2,fma"))) float fmaChainsAvx2(long rounds) {
    __m256 chains[Chains];
    for (int i = 0; i < Chains; ++i)
        chains[i] = _mm256_set1_ps(1.0f + static_cast<float>(i) * 1e-7f);
    const __m256 factor = _mm256_set1_ps(0.9999999f);
    const __m256 term = _mm256_set1_ps(1e-8f);
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll 12
        for (__m256& chain : chains)
            chain = _mm256_fmadd_ps(chain, factor, term);
    }
    __m256 sum = chains[0];
    for (int i = 1; i < Chains; ++i)
        sum = _mm256_add_ps(sum, chains[i]);
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, sum);
    return lanes[0];
}

// Without FMA: a multiply and an add in the four lanes every x86-64 processor has.
float mulAddChainsSse(long rounds) {
    __m128 chains[Chains];
    for (int i = 0; i < Chains; ++i)
        chains[i] = _mm_set1_ps(1.0f + static_cast<float>(i) * 1e-7f);
    const __m128 factor = _mm_set1_ps(0.9999999f);
    const __m128 term = _mm_set1_ps(1e-8f);
    for (long round = 0; round < rounds; ++round) {
#pragma GCC unroll 12
        for (__m128& chain : chains)
            chain = _mm_add_ps(_mm_mul_ps(chain, factor), term);
    }
    __m128 sum = chains[0];
    for (int i = 1; i < Chains; ++i)
        sum = _mm_add_ps(sum, chains[i]);
    return _mm_cvtss_f32(sum);
}

// One probe of the f32 multiply-add throughput (GFLOP/s) that `threads` threads reach with the
// vectors of the instruction set the kernels use (WhisperCpu): each thread on chains of its own
// for about 0.02 s, the best of three runs. A run's rate is the sum of each thread's rate over
// its own time: the encoder's pool shares its work out as threads come free, so a core the host
// slows for a while costs it that core's loss, not the whole machine's as a run timed to its
// slowest thread would count it. This is the peak at the clock the cores run at now, which a
// nominal figure (cores × lanes × 2 × units × the stated clock) is not.
double fmaPeakGflops(int threads) {
    const WhisperInstructions instructions = WhisperCpu::instructions();
    const int lanes = instructions >= WhisperInstructions::avx512 ? 16
                      : instructions == WhisperInstructions::avx2 ? 8
                                                                  : 4;
    constexpr long Rounds = 10'000'000;
    constexpr double Flops = Chains * 2.0 * static_cast<double>(Rounds);
    std::atomic<float> sink{0.0f};
    double best = 0.0;
    for (int run = 0; run < 3; ++run) {
        const std::vector<double> seconds = timedOnThreads(threads, [&](int /*thread*/) {
            const float result =
                instructions >= WhisperInstructions::avx512 ? fmaChainsAvx512(Rounds)
                : instructions == WhisperInstructions::avx2 ? fmaChainsAvx2(Rounds)
                                                            : mulAddChainsSse(Rounds);
            sink = sink + result;
        });
        double rate = 0.0;
        for (const double threadSeconds : seconds)
            rate += Flops * lanes / threadSeconds / 1e9;
        best = std::max(best, rate);
    }
    benchmark::DoNotOptimize(sink.load());
    return best;
}

// Reads `bytes` (a multiple of 128) at `data` in four independent chains of 32-byte loads.
__attribute__((target("avx2"))) uint64_t readAvx2(const std::byte* data, size_t bytes) {
    __m256i chains[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                         _mm256_setzero_si256()};
    for (size_t i = 0; i < bytes; i += 128) {
        for (int c = 0; c < 4; ++c)
            chains[c] = _mm256_xor_si256(
                chains[c], _mm256_load_si256(reinterpret_cast<const __m256i*>(data + i + 32 * c)));
    }
    const __m256i all = _mm256_xor_si256(_mm256_xor_si256(chains[0], chains[1]),
                                         _mm256_xor_si256(chains[2], chains[3]));
    return static_cast<uint64_t>(_mm256_extract_epi64(all, 0));
}

// readAvx2 in two streams, the two halves of the bytes side by side, each line asked for 1 KB
// ahead: the engine's products read their rows so, and at 8 threads this form reads 5-40 %
// more than one stream left to the hardware's prefetcher (Zen 5), whose rate the engine's
// decoder then passed.
__attribute__((target("avx2"))) uint64_t readTwoStreamsAvx2(const std::byte* data, size_t bytes) {
    constexpr size_t Ahead = 1024;
    const std::byte* second = data + bytes / 2;
    __m256i chains[4] = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(),
                         _mm256_setzero_si256()};
    for (size_t i = 0; i < bytes / 2; i += 64) {
        _mm_prefetch(reinterpret_cast<const char*>(data + i + Ahead), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(second + i + Ahead), _MM_HINT_T0);
        for (int c = 0; c < 2; ++c) {
            chains[c] = _mm256_xor_si256(
                chains[c], _mm256_load_si256(reinterpret_cast<const __m256i*>(data + i + 32 * c)));
            chains[2 + c] = _mm256_xor_si256(
                chains[2 + c],
                _mm256_load_si256(reinterpret_cast<const __m256i*>(second + i + 32 * c)));
        }
    }
    const __m256i all = _mm256_xor_si256(_mm256_xor_si256(chains[0], chains[1]),
                                         _mm256_xor_si256(chains[2], chains[3]));
    return static_cast<uint64_t>(_mm256_extract_epi64(all, 0));
}

uint64_t readPlain(const std::byte* data, size_t bytes) {
    uint64_t chains[4] = {};
    for (size_t i = 0; i < bytes; i += 32) {
        for (int c = 0; c < 4; ++c) {
            uint64_t value = 0;
            std::memcpy(&value, data + i + 8 * c, sizeof value);
            chains[c] ^= value;
        }
    }
    return chains[0] ^ chains[1] ^ chains[2] ^ chains[3];
}

// Probes of the memory bandwidth (GB/s) of `threads` threads, each streaming through a part of
// its own of buffers eight times the size of a large last-level cache: reading only (bytes read
// per second; the better of one stream and two streams a thread), or copying with memcpy (bytes
// copied per second; the memory moves twice that).
// The buffers are written when made, so no probe pays for page faults, and lie in huge pages
// where the system grants them, as the engine's do (WhisperGemm::CacheLineAllocator): on 4 KB
// pages a stream pays for page walks, which cost a third of the bandwidth of two threads in a
// virtual machine, so that a limit probed there reads low. A probe is the best of three passes,
// each timed to its slowest thread (the threads share the memory: one that ends early leaves
// the others more of it).
class Bandwidth {
public:
    explicit Bandwidth(int threads)
        : threads_(threads)
        , part_(Buffer / static_cast<size_t>(threads) / 4096 * 4096)
        , copyPart_(Buffer / 2 / static_cast<size_t>(threads) / 4096 * 4096)
        , from_(Buffer, std::byte{1})
        , to_(Buffer / 2, std::byte{2}) {}

    double read() {
        const bool avx2 = WhisperCpu::supports(WhisperInstructions::avx2);
        std::atomic<uint64_t> sink{0};
        double best = 0.0;
        // With AVX2, passes of one stream a thread take turns with passes of two.
        const int passes = avx2 ? 6 : 3;
        for (int pass = 0; pass < passes; ++pass) {
            const double seconds = slowest(timedOnThreads(threads_, [&](int t) {
                const std::byte* source = from_.data() + part_ * static_cast<size_t>(t);
                sink ^= !avx2           ? readPlain(source, part_)
                        : pass % 2 == 0 ? readAvx2(source, part_)
                                        : readTwoStreamsAvx2(source, part_);
            }));
            best = std::max(best, static_cast<double>(part_) * threads_ / seconds / 1e9);
        }
        benchmark::DoNotOptimize(sink.load());
        return best;
    }

    double copy() {
        double best = 0.0;
        for (int pass = 0; pass < 3; ++pass) {
            const double seconds = slowest(timedOnThreads(threads_, [&](int t) {
                std::memcpy(to_.data() + copyPart_ * static_cast<size_t>(t),
                            from_.data() + copyPart_ * static_cast<size_t>(t), copyPart_);
            }));
            best = std::max(best, static_cast<double>(copyPart_) * threads_ / seconds / 1e9);
        }
        return best;
    }

private:
    static constexpr size_t Buffer = size_t{256} << 20;
    using Bytes = std::vector<std::byte, WhisperGemm::CacheLineAllocator<std::byte>>;
    int threads_;
    size_t part_;
    size_t copyPart_;
    Bytes from_;
    Bytes to_;
};

// A case's figure and its limit taken in one window: probes of the limit alternate with
// repetitions of the case (see the header). Call repeat() at the start of every iteration and
// add() with the work and seconds it timed; finish() probes a last time.
class Alternating {
public:
    explicit Alternating(std::function<double()> probe)
        : probe_(std::move(probe)) {}

    void repeat(benchmark::State& state) {
        if (probed_)
            return;
        state.PauseTiming();
        limits_.push_back(probe_());
        state.ResumeTiming();
        probed_ = true;
    }

    void add(double work, double seconds) {
        work_ += work;
        seconds_ += seconds;
        if (seconds_ >= RepetitionSeconds) {
            repetitions_.push_back(work_ / seconds_);
            work_ = 0.0;
            seconds_ = 0.0;
            probed_ = false;
        }
    }

    void finish() {
        // Iterations after the last whole repetition make one of their own.
        if (seconds_ > 0.0)
            repetitions_.push_back(work_ / seconds_);
        limits_.push_back(probe_());
    }

    double best() const { return *std::max_element(repetitions_.begin(), repetitions_.end()); }
    double median() const {
        std::vector<double> sorted = repetitions_;
        std::sort(sorted.begin(), sorted.end());
        const size_t middle = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    }
    double limit() const { return *std::max_element(limits_.begin(), limits_.end()); }
    double lowestLimit() const { return *std::min_element(limits_.begin(), limits_.end()); }
    size_t repetitions() const { return repetitions_.size(); }

    // The case's figures under `rate` ("GFLOP/s") and its limit under `limitName` ("peak"),
    // with the shares of the best and the median repetition.
    void report(benchmark::State& state, const std::string& rate, const std::string& limitName,
                const std::string& share) const {
        state.counters[rate] = best();
        state.counters["median_" + rate] = median();
        state.counters[limitName + "_" + rate] = limit();
        state.counters[limitName + "_lowest"] = lowestLimit();
        state.counters[share] = 100.0 * best() / limit();
        state.counters["median_pct"] = 100.0 * median() / limit();
        state.counters["repetitions"] = static_cast<double>(repetitions());
    }

private:
    static constexpr double RepetitionSeconds = 0.25;
    std::function<double()> probe_;
    std::vector<double> limits_;
    std::vector<double> repetitions_;
    double work_ = 0.0;
    double seconds_ = 0.0;
    bool probed_ = false;
};

// Figures of the large-v3-turbo runs for the summary after the table, by number of threads: the
// encoder's GFLOP/s (best and median repetition) and the FMA peak, the decoder's GB/s and the
// read bandwidth, the 11 s dictation's seconds.
struct Measured {
    double best;
    double median;
    double limit;
};
struct TurboFigures {
    std::map<int, Measured> encoder;
    std::map<int, Measured> decoder;
    std::map<int, double> dictationSeconds;
};
TurboFigures turbo;

void encoder(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    auto& entry = loaded(layout);
    const WhisperMelFeatures mel(entry.file->melFilters(), entry.model->hparams.melCount);
    const auto samples = speech(11);
    const auto spectrogram = mel.compute(samples.data(), samples.size(), 3000);
    const int threads = static_cast<int>(state.range(1));
    WhisperThreadPool pool(threads);
    WhisperEncoder encoder(*entry.model, pool);
    const double flops = encoderFlops(entry.model->hparams);
    Alternating window([threads] { return fmaPeakGflops(threads); });
    for (auto _ : state) {
        window.repeat(state);
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(encoder.encode(spectrogram));
        window.add(flops / 1e9,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    window.finish();
    window.report(state, "GFLOP/s", "peak", "pct_of_peak");
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 5000 : threads == 2 ? 15000 : 0;
        label += ", goal ≥ 75 % of peak";
        turbo.encoder[threads] = {window.best(), window.median(), window.limit()};
    }
    state.SetLabel(label);
}

// The encoder's matrix product alone: a window's frames times a layer's weights (state × state,
// packed once), with the bias, added onto the values there as the attention's output and the MLP
// add onto the residual. Most of the encoder's work is this product; here its kernels and their
// blocking are measured without the steps around them.
void product(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    constexpr int Frames = 1500;
    const int size = layout.state;
    std::mt19937 random(static_cast<unsigned>(size));
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    const auto filled = [&](size_t count) {
        WhisperGemm::Floats values(count);
        for (float& v : values)
            v = value(random);
        return values;
    };
    const WhisperGemm::Floats weights = filled(WhisperGemm::packedSize(size, size));
    const WhisperGemm::Floats x = filled(static_cast<size_t>(Frames) * size);
    const WhisperGemm::Floats bias = filled(static_cast<size_t>(size));
    WhisperGemm::Floats y = filled(static_cast<size_t>(Frames) * size);
    WhisperThreadPool pool(threads);
    const double flops = 2.0 * Frames * size * size;
    Alternating window([threads] { return fmaPeakGflops(threads); });
    for (auto _ : state) {
        window.repeat(state);
        const auto start = std::chrono::steady_clock::now();
        WhisperGemm::multiply(weights.data(), size, size, x.data(), static_cast<size_t>(size),
                              Frames, y.data(), static_cast<size_t>(size), true, bias.data(), pool);
        benchmark::ClobberMemory();
        window.add(flops / 1e9,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    window.finish();
    window.report(state, "GFLOP/s", "peak", "pct_of_peak");
    state.counters["load"] = loadAverage();
    state.SetLabel(std::string(layout.name) + ", " + std::to_string(threads) + " threads");
}

void decodeTokens(benchmark::State& state, const Layout& layout, int threads) {
    auto& entry = loaded(layout);
    WhisperThreadPool pool(threads);
    WhisperDecoder decoder(*entry.model, pool);
    decoder.setAudio(std::vector<float>(static_cast<size_t>(1500) * layout.state, 0.1f));
    std::vector<float> hidden;
    std::vector<float> logits;
    const int token = 50258;
    Bandwidth memory(threads);
    Alternating window([&memory] { return memory.read(); });
    double bytes = 0.0;
    for (auto _ : state) {
        window.repeat(state);
        if (decoder.position() >= 440)
            decoder.reset();
        const auto stepBytes = static_cast<double>(decoder.stepBytes());
        bytes += stepBytes;
        const auto start = std::chrono::steady_clock::now();
        decoder.forward(&token, 1, hidden);
        decoder.logits(hidden.data(), logits);
        window.add(stepBytes / 1e9,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    window.finish();
    window.report(state, "GB/s", "read", "pct_of_read");
    state.counters["MB/token"] = bytes / 1e6 / static_cast<double>(state.iterations());
    state.counters["copy_GB/s"] = memory.copy();
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 6 : threads == 2 ? 14 : 0;
        label += ", goal ≥ 75 % of read";
        turbo.decoder[threads] = {window.best(), window.median(), window.limit()};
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

// The decoder's largest product alone, the logits over the vocabulary for one hidden state: its
// weights' bytes over its time against the read bandwidth of as many threads.
void logitsProduct(benchmark::State& state) {
    const Layout& layout = Layouts[state.range(0)];
    const int threads = static_cast<int>(state.range(1));
    auto& entry = loaded(layout);
    WhisperThreadPool pool(threads);
    const WhisperMatrix& weights = entry.model->tokenEmbedding;
    std::vector<float> hidden(static_cast<size_t>(weights.cols()), 0.1f);
    std::vector<float> logits(static_cast<size_t>(weights.rows()));
    Bandwidth memory(threads);
    Alternating window([&memory] { return memory.read(); });
    for (auto _ : state) {
        window.repeat(state);
        const auto start = std::chrono::steady_clock::now();
        weights.multiply(hidden.data(), 1, logits.data(), pool);
        window.add(static_cast<double>(weights.bytes()) / 1e9,
                   std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    window.finish();
    window.report(state, "GB/s", "read", "pct_of_read");
    state.SetLabel(std::string(layout.name) + ", " + std::to_string(threads) + " threads");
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
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(created.recognizer->transcribe(samples, options, {}));
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["peak_MB"] = static_cast<double>(peakResidentKilobytes()) / 1024.0;
    state.counters["file_MB"] =
        static_cast<double>(std::filesystem::file_size(modelFile(layout))) / 1048576.0;
    state.counters["load"] = loadAverage();
    std::string label = std::string(layout.name) + ", " + std::to_string(state.range(1)) + " s, " +
                        std::to_string(threads) + " threads";
    if (&layout == &Layouts[Turbo]) {
        state.counters["goal_ms"] = threads >= 8 ? 6000 : 16000;
        state.counters["goal_peak_MB"] = 740;
        if (state.range(1) == 11)
            turbo.dictationSeconds[threads] = elapsed / static_cast<double>(state.iterations());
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

// The large-v3-turbo figures side by side, each against the limit measured beside it.
void printTurboSummary() {
    std::set<int> threadCounts;
    for (const auto& [threads, figures] : turbo.encoder)
        threadCounts.insert(threads);
    for (const auto& [threads, figures] : turbo.decoder)
        threadCounts.insert(threads);
    for (const auto& [threads, seconds] : turbo.dictationSeconds)
        threadCounts.insert(threads);
    if (threadCounts.empty())
        return;
    std::printf("\n%s on %s, %s kernels, load %.1f (goals: encoder and decoder ≥ 75 %%):\n",
                Layouts[Turbo].name, cpuField("model name").c_str(),
                instructionsName(WhisperCpu::instructions()), loadAverage());
    for (auto it = threadCounts.rbegin(); it != threadCounts.rend(); ++it) {
        const int threads = *it;
        std::string line;
        char text[160];
        if (const auto e = turbo.encoder.find(threads); e != turbo.encoder.end()) {
            const Measured& m = e->second;
            std::snprintf(text, sizeof text,
                          "encoder %.1f %% of the FMA peak (%.0f of %.0f GFLOP/s; median %.1f %%)",
                          100.0 * m.best / m.limit, m.best, m.limit, 100.0 * m.median / m.limit);
            line += text;
        }
        if (const auto d = turbo.decoder.find(threads); d != turbo.decoder.end()) {
            const Measured& m = d->second;
            std::snprintf(text, sizeof text,
                          "%sdecoder %.1f %% of the read bandwidth (%.1f of %.1f GB/s; median "
                          "%.1f %%)",
                          line.empty() ? "" : ", ", 100.0 * m.best / m.limit, m.best, m.limit,
                          100.0 * m.median / m.limit);
            line += text;
        }
        if (const auto t = turbo.dictationSeconds.find(threads);
            t != turbo.dictationSeconds.end()) {
            std::snprintf(text, sizeof text, "%s11 s dictation end to end %.2f s",
                          line.empty() ? "" : ", ", t->second);
            line += text;
        }
        std::printf("%2d threads: %s\n", threads, line.c_str());
    }
}

} // namespace

// Cases that alternate with probes run long enough for several repetitions: a large-v3-turbo
// window takes seconds, so its encoder runs a fixed number of them.
BENCHMARK(encoder)
    ->ArgsProduct({{0, 1, 2}, {8, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.5);
BENCHMARK(encoder)
    ->ArgsProduct({{Turbo}, {2, 4, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(product)
    ->ArgsProduct({{0, 1, 2, Turbo}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.5);
BENCHMARK(decoderToken)
    ->ArgsProduct({{0, 1, 2, Turbo}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.5);
BENCHMARK(logitsProduct)
    ->ArgsProduct({{2, Turbo}, {1, 2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.5);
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
    benchmark::AddCustomContext("cpu_model", cpuField("model name"));
    benchmark::AddCustomContext("cpu_flags", cpuField("flags"));
    benchmark::AddCustomContext("cpu_caches", cacheSizes());
    benchmark::AddCustomContext("whisper_instructions",
                                instructionsName(WhisperCpu::instructions()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printTurboSummary();
    return 0;
}

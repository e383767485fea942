/*
 * Finds out once per process which vector instructions the processor runs and how large its
 * second-level cache is. WhisperCpu::supports() asks the compiler's processor checks;
 * chosenInstructions() takes the highest set that passes and lets the environment lower it. The
 * cache size comes from cpuid, the shared leaf 4 first, then AMD's, then an assumed value. The
 * answers sit in function statics, which C++ initialises once even when several threads ask at the
 * same time, so a later change of the environment has no effect.
 */
#include "whisper/WhisperInstructions.h"

#include <algorithm>
#include <cpuid.h>
#include <cstdlib>
#include <cstring>

namespace {

WhisperInstructions chosenInstructions() {
    WhisperInstructions best = WhisperInstructions::plain;
    // Goes from the lowest set to the highest, so the last one supported wins.
    for (const WhisperInstructions candidate :
         {WhisperInstructions::avx2, WhisperInstructions::avx512,
          WhisperInstructions::avx512vnni}) {
        if (WhisperCpu::supports(candidate))
            best = candidate;
    }
    const char* asked = std::getenv("MURVANE_WHISPER_INSTRUCTIONS");
    if (asked == nullptr)
        return best;
    if (std::strcmp(asked, "plain") == 0)
        return WhisperInstructions::plain;
    // The minimum relies on the enumerators standing in rising order: "avx512" on a processor with
    // only AVX2 still gives avx2.
    if (std::strcmp(asked, "avx512") == 0)
        return std::min(best, WhisperInstructions::avx512);
    if (std::strcmp(asked, "avx2") == 0)
        return std::min(best, WhisperInstructions::avx2);
    // A name not compared above changes nothing.
    return best;
}

constexpr size_t AssumedSecondLevel = size_t{512} << 10;

// The data and unified caches that the subleaves of `leaf` describe, in the layout Intel's leaf 4
// and AMD's leaf 0x8000001D share. Leaves the sizes alone when the leaf describes no cache.
void readCaches(unsigned leaf, WhisperCaches& caches) {
    constexpr unsigned DataCache = 1;
    constexpr unsigned UnifiedCache = 3;
    for (unsigned subleaf = 0; subleaf < 16; ++subleaf) {
        unsigned eax = 0;
        unsigned ebx = 0;
        unsigned ecx = 0;
        unsigned edx = 0;
        if (__get_cpuid_count(leaf, subleaf, &eax, &ebx, &ecx, &edx) == 0)
            return;
        const unsigned type = eax & 0x1fu;
        if (type == 0)
            return;
        const unsigned level = (eax >> 5) & 0x7u;
        // cpuid stores each of these fields less one: 8 ways, 1 partition, 64-byte lines and 2048
        // sets make 1 MB.
        const size_t ways = ((ebx >> 22) & 0x3ffu) + 1;
        const size_t partitions = ((ebx >> 12) & 0x3ffu) + 1;
        const size_t line = (ebx & 0xfffu) + 1;
        const size_t sets = static_cast<size_t>(ecx) + 1;
        const size_t size = ways * partitions * line * sets;
        if (level == 2 && (type == DataCache || type == UnifiedCache))
            caches.secondLevel = size;
    }
}

WhisperCaches describedCaches() {
    WhisperCaches caches{0};
    if (__get_cpuid_max(0, nullptr) >= 4)
        readCaches(4, caches);
    constexpr unsigned AmdCacheLeaf = 0x8000001d;
    // Tried only when leaf 4 left the size at zero.
    if (caches.secondLevel == 0 && __get_cpuid_max(0x80000000, nullptr) >= AmdCacheLeaf)
        readCaches(AmdCacheLeaf, caches);
    if (caches.secondLevel == 0)
        caches.secondLevel = AssumedSecondLevel;
    return caches;
}

} // namespace

namespace WhisperCpu {

bool supports(WhisperInstructions instructions) {
    // Each set requires the one below it.
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             __builtin_cpu_supports("f16c");
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl");
    static const bool avx512vnni = avx512 && __builtin_cpu_supports("avx512vnni");
    switch (instructions) {
    case WhisperInstructions::avx512vnni:
        return avx512vnni;
    case WhisperInstructions::avx512:
        return avx512;
    case WhisperInstructions::avx2:
        return avx2;
    case WhisperInstructions::plain:
        return true;
    }
    return false;
}

WhisperInstructions instructions() {
    static const WhisperInstructions chosen = chosenInstructions();
    return chosen;
}

WhisperCaches caches() {
    static const WhisperCaches described = describedCaches();
    return described;
}

} // namespace WhisperCpu

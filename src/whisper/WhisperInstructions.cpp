#include "whisper/WhisperInstructions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

WhisperInstructions chosenInstructions() {
    WhisperInstructions best = WhisperInstructions::Plain;
    for (const WhisperInstructions candidate :
         {WhisperInstructions::Avx2, WhisperInstructions::Avx512}) {
        if (WhisperCpu::supports(candidate))
            best = candidate;
    }
    const char* asked = std::getenv("MURVANE_WHISPER_INSTRUCTIONS");
    if (asked == nullptr)
        return best;
    if (std::strcmp(asked, "plain") == 0)
        return WhisperInstructions::Plain;
    if (std::strcmp(asked, "avx2") == 0)
        return std::min(best, WhisperInstructions::Avx2);
    return best;
}

} // namespace

namespace WhisperCpu {

bool supports(WhisperInstructions instructions) {
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                             __builtin_cpu_supports("f16c");
    static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") &&
                               __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vl");
    switch (instructions) {
    case WhisperInstructions::Avx512:
        return avx512;
    case WhisperInstructions::Avx2:
        return avx2;
    case WhisperInstructions::Plain:
        return true;
    }
    return false;
}

WhisperInstructions instructions() {
    static const WhisperInstructions chosen = chosenInstructions();
    return chosen;
}

} // namespace WhisperCpu

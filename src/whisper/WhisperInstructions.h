#pragma once

#include <cstddef>

// The vector instruction sets the forward pass's kernels come in. The kernels use the best one
// the processor has, or a lower one named in the environment variable
// MURVANE_WHISPER_INSTRUCTIONS ("avx512", "avx2" or "plain"), which measures the engine as it runs
// on processors without AVX-512 (or without AVX2) on one that has it. "avx512" leaves out the
// sixteen-bit integer products of AVX512-VNNI, which the encoder's quantised products take.
//
// Every kernel chooses its version one way: it takes the set as its last argument, by default
// WhisperCpu::instructions() (tests pass each set the processor supports), and switches over it
// with a case for every set, so that a new set is a compile error wherever it is not handled. A
// set without a version of its own shares the case of the next lower one.
enum class WhisperInstructions { plain, avx2, avx512, avx512vnni };

// The size in bytes of the cache one core's products are blocked for.
struct WhisperCaches {
    size_t secondLevel;
};

namespace WhisperCpu {

// True when the processor runs the kernels of `instructions`: AVX2 with FMA and F16C; AVX-512
// with F, BW and VL besides; AVX512-VNNI with VNNI besides.
bool supports(WhisperInstructions instructions);
// The set the kernels use, read once.
WhisperInstructions instructions();
// The caches as the processor describes them (its deterministic cache parameters, cpuid leaf 4 or
// 0x8000001D), read once; 512 KB when it does not describe the second level.
WhisperCaches caches();

} // namespace WhisperCpu

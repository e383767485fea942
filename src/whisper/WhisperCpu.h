#pragma once

// Whether the processor has the AVX2, FMA and F16C instructions of the vector kernels.
namespace WhisperCpu {

inline bool hasAvx2() {
    static const bool supported = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") &&
                                  __builtin_cpu_supports("f16c");
    return supported;
}

} // namespace WhisperCpu

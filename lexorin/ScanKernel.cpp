#include "ScanKernel.h"

#include "cpu_features.h"

namespace PX482 {
namespace detail {

std::vector<ScanKernel> UsableKernels()
{
    std::vector<ScanKernel> kernels;
    kernels.push_back(LEXORIN_KERNEL("plain", Plain));
#if LEXORIN_KERNELS_X86
    const cpu::CpuFeatures features = cpu::detect_cpu_features();
    kernels.push_back(LEXORIN_KERNEL("sse2", Sse2));
    // The AVX2 file is also built for POPCNT and BMI1, which every
    // processor with AVX2 has so far; asking for all three costs nothing.
    if (features.avx2 && features.popcnt && features.bmi1) {
        kernels.push_back(LEXORIN_KERNEL("avx2", Avx2));
        // WordLengths counts a chunk's words by their lengths all at once
        // with AVX-512; every other walk stays with AVX2.
        if (features.avx512f && features.avx512bw && features.avx512vpopcntdq)
            kernels.push_back(ScanKernel {"avx512", ScanMasksAvx2, InfoChunksAvx2,
                LengthChunksAvx512, FirstChunksAvx2, SkipChunksAvx2});
    }
#endif
#if LEXORIN_KERNELS_NEON
    kernels.push_back(LEXORIN_KERNEL("neon", Neon));
#endif
    return kernels;
}

const ScanKernel& ChosenKernel()
{
    static const ScanKernel chosen = UsableKernels().back();
    return chosen;
}

} // namespace detail
} // namespace PX482

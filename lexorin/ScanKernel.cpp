#include "ScanKernel.h"

#include "cpu_features.h"

namespace PX482 {
namespace detail {

namespace {

KernelList FindKernels()
{
    KernelList kernels {};
    kernels.add(LEXORIN_KERNEL("plain", Plain));
#if LEXORIN_KERNELS_X86
    const cpu::CpuFeatures features = cpu::detect_cpu_features();
    kernels.add(LEXORIN_KERNEL("sse2", Sse2));
    // The AVX2 file is also built for POPCNT and BMI1, which every
    // processor with AVX2 has so far; asking for all three costs nothing.
    if (features.avx2 && features.popcnt && features.bmi1) {
        kernels.add(LEXORIN_KERNEL("avx2", Avx2));
        // WordLengths counts eight chunks' words at once with AVX-512, one
        // population count per lane and length, which took 0.78 of the AVX2
        // walk's processor time where it was timed (Zen 5); every other walk
        // stays with AVX2, as 512-bit registers did not make them faster.
        // The choice rests on the features alone, never on the model.
        if (features.avx512f && features.avx512bw && features.avx512vpopcntdq)
            kernels.add(ScanKernel {"avx512", ScanMasksAvx2, InfoChunksAvx2, LengthChunksAvx512,
                FirstChunksAvx2, SkipChunksAvx2});
    }
#endif
#if LEXORIN_KERNELS_NEON
    kernels.add(LEXORIN_KERNEL("neon", Neon));
#endif
    return kernels;
}

} // namespace

const KernelList& UsableKernels()
{
    static const KernelList kernels = FindKernels();
    return kernels;
}

const ScanKernel& ChosenKernel()
{
    return UsableKernels().back();
}

} // namespace detail
} // namespace PX482

#include "ScanKernel.h"

namespace PX482 {
namespace detail {

std::vector<ScanKernel> UsableKernels()
{
    std::vector<ScanKernel> kernels;
    kernels.push_back(ScanKernel{"plain", ScanMasksPlain});
#if LEXORIN_KERNELS_X86
    // The run-time library fills in the processor's features from a
    // constructor of its own; asking for them explicitly keeps the answer
    // right when the first query comes from another library's constructor.
    __builtin_cpu_init();
    kernels.push_back(ScanKernel{"sse2", ScanMasksSse2});
    if (__builtin_cpu_supports("avx2"))
        kernels.push_back(ScanKernel{"avx2", ScanMasksAvx2});
#endif
#if LEXORIN_KERNELS_NEON
    kernels.push_back(ScanKernel{"neon", ScanMasksNeon});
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

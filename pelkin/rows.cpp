// Which row kernel runs: asked of the CPU once, at the first block.
#include "rows.h"

namespace rows {

std::size_t usable_kernels(Kernel* list) {
    std::size_t count = 0;
    list[count++] = Kernel{"portable", format_block_portable};
#if PELKIN_ROWS_X86
    if (__builtin_cpu_supports("ssse3")) list[count++] = Kernel{"ssse3", format_block_ssse3};
    if (__builtin_cpu_supports("ssse3") && __builtin_cpu_supports("avx2")) {
        list[count++] = Kernel{"avx2", format_block_avx2};
    }
#endif
    return count;
}

const Kernel& chosen_kernel() {
    static const Kernel chosen = [] {
        Kernel list[kMaxKernels];
        return list[usable_kernels(list) - 1];
    }();
    return chosen;
}

}  // namespace rows

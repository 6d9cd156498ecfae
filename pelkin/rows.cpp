// Which row kernels this CPU can run, and which one runs: the CPU is asked
// once, at the first block, and the answer kept for the rest of the run.
#include "rows.h"

namespace rows {

namespace {

Kernels find_usable() {
    Kernels found{};
    found.list[found.count++] = Kernel{"plain", format_block_plain};
#if PELKIN_ROWS_X86
    // The answers come from data that the compiler's runtime fills in from
    // a constructor of its own; filling it in here first keeps them right
    // even when the first block is formatted before that constructor ran
    // (from another static initialiser, say).
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) {
        found.list[found.count++] = Kernel{"ssse3", format_block_ssse3};
        // The AVX2 kernel hands its narrow and short rows to the SSSE3 one.
        if (__builtin_cpu_supports("avx2")) {
            found.list[found.count++] = Kernel{"avx2", format_block_avx2};
        }
    }
#endif
    return found;
}

}  // namespace

const Kernels& usable_kernels() {
    static const Kernels usable = find_usable();
    return usable;
}

const Kernel& chosen_kernel() {
    static const Kernel& chosen = usable_kernels().back();
    return chosen;
}

}  // namespace rows

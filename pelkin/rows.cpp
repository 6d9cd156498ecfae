// Which row kernels this CPU can run, and which one runs: the CPU is asked
// once, at the first block, and the answer kept for the rest of the run (on
// 64-bit ARM there is nothing to ask, but the list is made the same way).
//
// pthread_once rather than a function-local static: both are safe if two
// threads ask at once, but the static's guard lives in the shared C++
// run-time library, which the program otherwise does without, and loading
// it costs every run a millisecond or more of start-up.
#include "rows.h"

#include "cpu_features.h"

#include <pthread.h>

namespace rows {

namespace {

Kernels usable;
pthread_once_t usable_once = PTHREAD_ONCE_INIT;

void find_usable()
{
    Kernels found {};
    found.list[found.count++] = Kernel {"plain", format_block_plain};
#if PELKIN_ROWS_X86
    const cpu::CpuFeatures features = cpu::detect_cpu_features();
    if (features.ssse3) {
        found.list[found.count++] = Kernel {"ssse3", format_block_ssse3};
        // The AVX2 kernel hands its narrow and short rows to the SSSE3 one.
        if (features.avx2) {
            found.list[found.count++] = Kernel {"avx2", format_block_avx2};
        }
    }
#endif
#if PELKIN_ROWS_NEON
    // NEON is part of every 64-bit ARM CPU: nothing to ask.
    found.list[found.count++] = Kernel {"neon", format_block_neon};
#endif
    usable = found;
}

} // namespace

const Kernels& usable_kernels()
{
    pthread_once(&usable_once, find_usable);
    return usable;
}

const Kernel& chosen_kernel()
{
    return usable_kernels().back();
}

} // namespace rows

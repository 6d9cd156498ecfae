// The choice among the line scan kernels, made once, at the first use.
//
// pthread_once rather than a function-local static: both are safe if two
// threads ask at once, but the static's guard lives in the shared C++
// run-time library, which this program otherwise does without, and loading
// it would cost every run start-up time.
#include "lines.h"

#include "cpu_features.h"

#include <pthread.h>

namespace {

KernelList kernels;
pthread_once_t kernels_once = PTHREAD_ONCE_INIT;

void find_kernels()
{
    KernelList k = {{{"plain", scan_lines_plain}}, 1};
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
    // SSE2 is part of every x86-64 CPU; AVX2 has to be asked for, and so do
    // POPCNT, BMI1 and LZCNT, which the AVX2 kernel uses too.
    k.items[k.count++] = {"sse2", scan_lines_sse2};
    const lines::cpu::CpuFeatures cpu = lines::cpu::detect_cpu_features();
    if (cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.lzcnt)
        k.items[k.count++] = {"avx2", scan_lines_avx2};
#endif
#if RUVANE_LINES_NEON
    // NEON is part of every 64-bit ARM CPU: nothing to ask.
    k.items[k.count++] = {"neon", scan_lines_neon};
#endif
    kernels = k;
}

} // namespace

const KernelList& usable_kernels()
{
    pthread_once(&kernels_once, find_kernels);
    return kernels;
}

const Kernel& chosen_kernel()
{
    const KernelList& k = usable_kernels();
    return k.items[k.count - 1];
}

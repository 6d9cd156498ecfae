// The choice among the line scan kernels, made once, at the first use.
//
// pthread_once rather than a function-local static: both are safe if two
// threads ask at once, but the static's guard lives in the shared C++
// run-time library, which this program otherwise does without, and loading
// it would cost every run start-up time.
#include "lines.h"

#include <pthread.h>

#if defined(__x86_64__) && !TEXTKIT_PORTABLE
#include <cpuid.h>
#endif

namespace {

#if defined(__x86_64__) && !TEXTKIT_PORTABLE
// LZCNT is asked of the CPU directly: not every compiler's feature check
// knows its name.  It is bit 5 of ECX in the extended leaf 0x80000001.
bool has_lzcnt()
{
    unsigned a, b, c, d;
    return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & (1u << 5)) != 0;
}
#endif

KernelList kernels;
pthread_once_t kernels_once = PTHREAD_ONCE_INIT;

void find_kernels()
{
    KernelList k = {{{"plain", scan_lines_plain}}, 1};
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
    // SSE2 is part of every x86-64 CPU; AVX2 has to be asked for, and so do
    // POPCNT, BMI1 and LZCNT, which the AVX2 kernel uses too.
    k.items[k.count++] = {"sse2", scan_lines_sse2};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
        __builtin_cpu_supports("bmi") && has_lzcnt())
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

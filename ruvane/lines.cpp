// The choice among the line scan kernels, made once, at the first use, and
// the byte count of the lines that are taken one by one.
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
    KernelList k {};
    k.add({"plain", scan_lines_plain});
#if RUVANE_KERNELS_X86
    // SSE2 is part of every x86-64 CPU; AVX2 has to be asked for, and so do
    // POPCNT, BMI1 and LZCNT, which the AVX2 kernel uses too.  The AVX-512
    // kernel (F and BW, with the same three) comes last, and so is chosen,
    // wherever the detector reports those features: the choice rests on
    // features alone, never on the CPU's model.  It ran faster than the
    // AVX2 kernel on the machine it was measured on (docs/kernels.md).
    k.add({"sse2", scan_lines_sse2});
    const lines::cpu::CpuFeatures cpu = lines::cpu::detect_cpu_features();
    if (cpu.avx2 && cpu.popcnt && cpu.bmi1 && cpu.lzcnt) {
        k.add({"avx2", scan_lines_avx2});
        if (cpu.avx512f && cpu.avx512bw)
            k.add({"avx512", scan_lines_avx512});
    }
#endif
#if RUVANE_KERNELS_NEON
    // NEON is part of every 64-bit ARM CPU: nothing to ask.
    k.add({"neon", scan_lines_neon});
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
    return usable_kernels().back();
}

uint64_t count_byte(const char* p, size_t n, char c)
{
    // The inner loop works on small counters that cannot overflow in 255
    // rounds, which lets the compiler use vector compares.
    const size_t LANES = 32, ROUNDS = 255;
    uint64_t total = 0;

    while (n >= LANES) {
        size_t rounds = n / LANES < ROUNDS ? n / LANES : ROUNDS;
        unsigned char acc[LANES] = {};
        for (size_t r = 0; r < rounds; r++, p += LANES)
            for (size_t j = 0; j < LANES; j++)
                acc[j] = static_cast<unsigned char>(acc[j] + (p[j] == c));
        for (size_t j = 0; j < LANES; j++)
            total += acc[j];
        n -= rounds * LANES;
    }
    for (size_t i = 0; i < n; i++)
        total += p[i] == c;
    return total;
}

// The step of the line walk that carries the open length over a chunk, in
// the form this build and processor run (assembly on x86-64 with BMI and
// LZCNT, and on 64-bit ARM), against the same step written plainly.
//
// Each case hands the step the same number as the open length and as
// `back`, as the walk does in its first chunk, from one variable: a
// compiler may then put both in one register unless the assembly says that
// it writes the open length before it reads `back`. This file is compiled
// with BMI and LZCNT on x86-64, so that it holds the assembly, and the test
// is skipped on a processor without them.
#include "cpu_features.h"
#include "lines_walk.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Step {
    uint64_t reach, open, passed;
};

Step plain_step(uint64_t open, uint64_t nl, uint64_t back)
{
    uint64_t first = 64, last = 0;
    for (unsigned bit = 0; bit < 64; bit++) {
        if ((nl >> bit) & 1) {
            if (first == 64)
                first = bit;
            last = bit;
        }
    }
    const uint64_t reach = open + first;
    return {reach, nl != 0 ? (63 - last) + back : reach, reach < first ? 1u : 0u};
}

// Not inlined, so that the one value arrives in one register.
__attribute__((noinline)) Step same_value(uint64_t v, uint64_t nl)
{
    uint64_t open = v, passed = 0;
    const uint64_t reach = carry_open(open, passed, nl, v);
    return {reach, open, passed};
}

bool runs_here()
{
#if defined(__x86_64__) && defined(__BMI__) && defined(__LZCNT__)
    const lines::cpu::CpuFeatures f = lines::cpu::detect_cpu_features();
    return f.bmi1 && f.lzcnt;
#else
    return true;
#endif
}

TEST(CarryOpen, TheStepAsBuiltMatchesThePlainOneWhenOpenAndBackAreOneValue)
{
    if (!runs_here())
        GTEST_SKIP() << "this processor lacks BMI or LZCNT";
    const uint64_t opens[] = {0, 1, 63, 64, 0 - uint64_t(81), 0 - uint64_t(64), 0 - uint64_t(1),
        uint64_t(1) << 62, uint64_t(1) << 63};
    const uint64_t feeds[] = {0, 1, uint64_t(1) << 63, (uint64_t(1) << 63) | 1, uint64_t(1) << 17,
        0x0101010101010101, ~uint64_t(0)};
    for (uint64_t v : opens) {
        for (uint64_t nl : feeds) {
            const Step want = plain_step(v, nl, v);
            const Step got = same_value(v, nl);
            EXPECT_EQ(got.reach, want.reach) << "open = back = " << v << ", nl = " << nl;
            EXPECT_EQ(got.open, want.open) << "open = back = " << v << ", nl = " << nl;
            EXPECT_EQ(got.passed, want.passed) << "open = back = " << v << ", nl = " << nl;
        }
    }
}

} // namespace

// Which vector kernel each deliverable runs on this machine, and whether it
// is the one this build should have chosen: the best the build contains
// and the processor can run.  A kernel left out of the build by mistake, or
// a choice that settles on a slower one, fails here; on a machine where the
// kernels cannot be told apart by their output, nothing else would notice.
//
// What is expected, by build:
//   TEXTKIT_PORTABLE        every deliverable runs its plain kernel
//   x86-64                  AVX2 where the processor has it; otherwise SSE2
//                           for ruvane and Lexorin, SSSE3 (or plain) for pelkin
//   64-bit ARM              NEON for all three (ruvane and pelkin only where
//                           it is little-endian, as every Debian arm64 is)
//   anything else           plain
#include "ScanKernel.h" // Lexorin
#include "lines.h"      // ruvane
#include "rows.h"       // pelkin

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

[[maybe_unused]] bool has(const char* feature)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (std::string(feature) == "avx2")
        return __builtin_cpu_supports("avx2");
    if (std::string(feature) == "ssse3")
        return __builtin_cpu_supports("ssse3");
    if (std::string(feature) == "avx512")
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vpopcntdq");
#endif
    (void)feature;
    return false;
}

struct Expectation {
    const char* deliverable;
    std::string chosen;
    std::string expected;
};

} // namespace

TEST(Kernels, EachDeliverableRunsTheBestItsBuildAndProcessorAllow)
{
    std::string ruvane = "plain", pelkin = "plain", lexorin = "plain";
#if !TEXTKIT_PORTABLE && defined(__x86_64__)
    ruvane = has("avx2") ? "avx2" : "sse2";
    pelkin = has("ssse3") ? (has("avx2") ? "avx2" : "ssse3") : "plain";
    lexorin = has("avx2") ? (has("avx512") ? "avx512" : "avx2") : "sse2";
#elif !TEXTKIT_PORTABLE && defined(__aarch64__)
    lexorin = "neon";
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    ruvane = pelkin = "neon";
#endif
#endif
    const Expectation table[] = {
        {"ruvane", chosen_kernel().name, ruvane},
        {"pelkin", rows::chosen_kernel().name, pelkin},
        {"Lexorin", PX482::detail::ChosenKernel().name, lexorin},
    };
    for (const Expectation& e : table) {
        SCOPED_TRACE(e.deliverable);
        std::printf("%-8s runs %s\n", e.deliverable, e.chosen.c_str());
        EXPECT_EQ(e.chosen, e.expected);
    }
}

// Which vector kernel each deliverable runs on this machine, and whether it
// is the one this build should have chosen: the best the build contains
// and the processor can run.  A kernel left out of the build by mistake, or
// a choice that settles on a slower one, fails here; on a machine where the
// kernels cannot be told apart by their output, nothing else would notice.
//
// What is expected, by build:
//   TEXTKIT_PORTABLE        every deliverable runs its plain kernel
//   x86-64                  AVX2 where the processor has it; otherwise SSE2
//                           for ruvane and Lexorin, SSSE3 (or plain) for pelkin;
//                           AVX-512 (F and BW) before AVX2 for ruvane, and
//                           (F, BW and VPOPCNTDQ) for Lexorin
//   64-bit ARM              NEON for all three where it is little-endian,
//                           as every Debian arm64 is
//   anything else           plain
#include "ScanKernel.h" // Lexorin
#include "lines.h"      // ruvane
#include "rows.h"       // pelkin

// Each deliverable's own processor detector, the one its chooser asks; the
// detectors are held against the compiler's check in cpu_features_test.cpp.
#include "../../lexorin/cpu_features.h"
#include "../../pelkin/cpu_features.h"
#include "../../ruvane/cpu_features.h"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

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
    const auto r = lines::cpu::detect_cpu_features();
    const auto p = rows::cpu::detect_cpu_features();
    const auto l = PX482::detail::cpu::detect_cpu_features();
    const bool ruvane_avx2 = r.avx2 && r.popcnt && r.bmi1 && r.lzcnt;
    ruvane = ruvane_avx2 ? (r.avx512f && r.avx512bw ? "avx512" : "avx2") : "sse2";
    pelkin = p.ssse3 ? (p.avx2 ? "avx2" : "ssse3") : "plain";
    const bool avx2 = l.avx2 && l.popcnt && l.bmi1;
    lexorin = avx2 ? (l.avx512f && l.avx512bw && l.avx512vpopcntdq ? "avx512" : "avx2") : "sse2";
#elif !TEXTKIT_PORTABLE && defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    ruvane = pelkin = lexorin = "neon";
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

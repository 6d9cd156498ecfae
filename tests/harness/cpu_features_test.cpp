// The processor detector, compiled once against each deliverable's copy
// (CPU_FEATURES_NAMESPACE names it): the three copies must decide alike.
//
// The decision is a pure function of the words read, so the table below
// stands for machines that this one is not: a Mac, whose XCR0 hides the
// AVX-512 state that its system gives on first use; a system that saves no
// ZMM or no YMM state; and processors that lack one feature each.  Bit
// positions are the processor manual's, written out here rather than taken
// from the code under test.
#include "cpu_features.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using namespace CPU_FEATURES_NAMESPACE;

constexpr std::uint32_t bit(int n)
{
    return std::uint32_t {1} << n;
}

// CPUID.1:ECX
constexpr std::uint32_t kSsse3 = bit(9), kPopcnt = bit(23), kOsxsave = bit(27), kAvx = bit(28);
// CPUID.7.0:EBX and ECX
constexpr std::uint32_t kBmi1 = bit(3), kAvx2 = bit(5), kAvx512f = bit(16), kAvx512bw = bit(30);
constexpr std::uint32_t kVpopcntdq = bit(14);
// CPUID.80000001h:ECX
constexpr std::uint32_t kLzcnt = bit(5);
// XCR0: x87, SSE and AVX state; with the opmask and both ZMM parts.
constexpr std::uint64_t kYmmState = 0x7, kZmmState = 0xe7;

// A processor with every feature that a kernel uses, on a system that saves
// every register: the start of each case below.
CpuidWords everything()
{
    CpuidWords w {};
    w.leaf1_ecx = kSsse3 | kPopcnt | kOsxsave | kAvx;
    w.leaf7_ebx = kBmi1 | kAvx2 | kAvx512f | kAvx512bw;
    w.leaf7_ecx = kVpopcntdq;
    w.ext1_ecx = kLzcnt;
    w.xcr0 = kZmmState;
    w.system_avx512 = SystemAnswer::not_asked;
    return w;
}

// The names of the features found, in a fixed order, for readable failures.
std::string names(const CpuFeatures& f)
{
    std::string s;
    const std::pair<bool, const char*> all[] = {
        {f.ssse3, "ssse3"},
        {f.popcnt, "popcnt"},
        {f.lzcnt, "lzcnt"},
        {f.bmi1, "bmi1"},
        {f.avx2, "avx2"},
        {f.avx512f, "avx512f"},
        {f.avx512bw, "avx512bw"},
        {f.avx512vpopcntdq, "avx512vpopcntdq"},
    };
    for (const auto& [on, name] : all)
        if (on)
            s += s.empty() ? name : std::string(" ") + name;
    return s;
}

const char* const kAll = "ssse3 popcnt lzcnt bmi1 avx2 avx512f avx512bw avx512vpopcntdq";
const char* const kUpToAvx2 = "ssse3 popcnt lzcnt bmi1 avx2";
const char* const kNoVector = "ssse3 popcnt lzcnt bmi1";

struct Case {
    const char* what;
    CpuidWords words;
    const char* expected;
};

CpuidWords with(CpuidWords w, std::uint32_t CpuidWords::*word, std::uint32_t clear)
{
    w.*word &= ~clear;
    return w;
}

CpuidWords with_xcr0(CpuidWords w, std::uint64_t xcr0, SystemAnswer system)
{
    w.xcr0 = xcr0;
    w.system_avx512 = system;
    return w;
}

} // namespace

TEST(CpuFeatures, DecidedFromTheWordsRead)
{
    const CpuidWords all = everything();
    const Case cases[] = {
        {"every feature, every register saved", all, kAll},
        {"nothing at all", CpuidWords {}, ""},
        {"AVX-512 processor, system saves no ZMM state",
            with_xcr0(all, kYmmState, SystemAnswer::not_asked), kUpToAvx2},
        {"AVX-512 processor, system saves the ZMM but not the opmask state",
            with_xcr0(all, 0xc7, SystemAnswer::not_asked), kUpToAvx2},
        {"system saves no YMM state", with_xcr0(all, 0x3, SystemAnswer::not_asked), kNoVector},
        {"Mac: XCR0 denies the AVX-512 state, the system says yes",
            with_xcr0(all, kYmmState, SystemAnswer::yes), kAll},
        {"Mac: XCR0 denies it, the system says no", with_xcr0(all, kYmmState, SystemAnswer::no),
            kUpToAvx2},
        {"Mac: the system says no, whatever XCR0 holds",
            with_xcr0(all, kZmmState, SystemAnswer::no), kUpToAvx2},
        {"Mac: the system says yes, the processor has AVX-512 but not VPOPCNTDQ",
            with(with_xcr0(all, kYmmState, SystemAnswer::yes), &CpuidWords::leaf7_ecx, kVpopcntdq),
            "ssse3 popcnt lzcnt bmi1 avx2 avx512f avx512bw"},
        {"Mac: the system says yes, the processor has no AVX-512",
            with(with_xcr0(all, kYmmState, SystemAnswer::yes), &CpuidWords::leaf7_ebx,
                kAvx512f | kAvx512bw),
            kUpToAvx2},
        {"Mac: the system says yes but saves no YMM state", with_xcr0(all, 0x3, SystemAnswer::yes),
            kNoVector},
        {"AVX2 without OSXSAVE", with(all, &CpuidWords::leaf1_ecx, kOsxsave), kNoVector},
        {"no SSSE3", with(all, &CpuidWords::leaf1_ecx, kSsse3),
            "popcnt lzcnt bmi1 avx2 avx512f avx512bw avx512vpopcntdq"},
        {"no POPCNT", with(all, &CpuidWords::leaf1_ecx, kPopcnt),
            "ssse3 lzcnt bmi1 avx2 avx512f avx512bw avx512vpopcntdq"},
        {"no LZCNT", with(all, &CpuidWords::ext1_ecx, kLzcnt),
            "ssse3 popcnt bmi1 avx2 avx512f avx512bw avx512vpopcntdq"},
        {"no BMI1", with(all, &CpuidWords::leaf7_ebx, kBmi1),
            "ssse3 popcnt lzcnt avx2 avx512f avx512bw avx512vpopcntdq"},
        {"no AVX", with(all, &CpuidWords::leaf1_ecx, kAvx), kNoVector},
        {"no AVX2", with(all, &CpuidWords::leaf7_ebx, kAvx2),
            "ssse3 popcnt lzcnt bmi1 avx512f avx512bw avx512vpopcntdq"},
        {"no AVX512F", with(all, &CpuidWords::leaf7_ebx, kAvx512f), kUpToAvx2},
        {"no AVX512BW", with(all, &CpuidWords::leaf7_ebx, kAvx512bw),
            "ssse3 popcnt lzcnt bmi1 avx2 avx512f avx512vpopcntdq"},
        {"no AVX512_VPOPCNTDQ", with(all, &CpuidWords::leaf7_ecx, kVpopcntdq),
            "ssse3 popcnt lzcnt bmi1 avx2 avx512f avx512bw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(features_from(c.words)), c.expected);
    }
}

// On this machine the detector must say what the compiler's run-time
// library says, for every feature that a kernel needs: that library checks
// the same words and the same register state.  Where the toolchain has no
// such library (Zig's), there is nothing to hold the detector against.
#if TEXTKIT_HAVE_CPU_BUILTIN
TEST(CpuFeatures, AgreeWithTheCompilersOwnCheck)
{
    __builtin_cpu_init();
    const CpuFeatures f = detect_cpu_features();
    const std::pair<bool, bool> pairs[] = {
        {f.ssse3, __builtin_cpu_supports("ssse3") != 0},
        {f.popcnt, __builtin_cpu_supports("popcnt") != 0},
        {f.bmi1, __builtin_cpu_supports("bmi") != 0},
        {f.avx2, __builtin_cpu_supports("avx2") != 0},
        {f.avx512f, __builtin_cpu_supports("avx512f") != 0},
        {f.avx512bw, __builtin_cpu_supports("avx512bw") != 0},
        {f.avx512vpopcntdq, __builtin_cpu_supports("avx512vpopcntdq") != 0},
#if !defined(__clang__)
        // clang's check has no name for LZCNT.
        {f.lzcnt, __builtin_cpu_supports("lzcnt") != 0},
#endif
    };
    const char* const labels[] = {
        "ssse3", "popcnt", "bmi1", "avx2", "avx512f", "avx512bw", "avx512vpopcntdq", "lzcnt"};
    for (std::size_t i = 0; i < sizeof pairs / sizeof pairs[0]; i++) {
        SCOPED_TRACE(labels[i]);
        EXPECT_EQ(pairs[i].first, pairs[i].second);
    }
    std::printf("this processor: %s\n", names(f).c_str());
}
#endif

#if !defined(__x86_64__)
// Elsewhere there is nothing to read, and no x86 feature to find.
TEST(CpuFeatures, NoneOffX86)
{
    EXPECT_EQ(names(detect_cpu_features()), "");
}
#endif

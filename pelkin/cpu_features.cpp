// The processor's features, read with CPUID and XGETBV rather than through
// the compiler's run-time library: that library's feature data is missing
// from some toolchains (the static musl and macOS builds among them), and
// the answer must be the same in every build.
#include "cpu_features.h"

#if defined(__x86_64__)
#include <cpuid.h>
#endif
#if defined(__x86_64__) && defined(__APPLE__)
#include <sys/sysctl.h>
#include <sys/types.h>
#endif

namespace rows {
namespace cpu {

namespace {

constexpr std::uint32_t bit(int n)
{
    return std::uint32_t {1} << n;
}

// XCR0: the SSE (XMM) and AVX (YMM) state, then the AVX-512 opmask, upper
// ZMM and high ZMM state.
constexpr std::uint64_t kXmmYmm = 0x6;
constexpr std::uint64_t kAvx512State = 0xe0;

#if defined(__x86_64__)
std::uint64_t read_xcr0()
{
    std::uint32_t lo, hi;
    __asm__ __volatile__("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
    return (std::uint64_t {hi} << 32) | lo;
}

// macOS gives a thread the AVX-512 state only at its first AVX-512
// instruction, so XCR0 can deny it where it is there; the system knows.
SystemAnswer ask_system_avx512()
{
#if defined(__APPLE__)
    int value = 0;
    size_t size = sizeof value;
    if (sysctlbyname("hw.optional.avx512f", &value, &size, nullptr, 0) != 0)
        return SystemAnswer::no;
    return value != 0 ? SystemAnswer::yes : SystemAnswer::no;
#else
    return SystemAnswer::not_asked;
#endif
}
#endif

} // namespace

CpuFeatures features_from(const CpuidWords& w)
{
    CpuFeatures f {};
    f.ssse3 = (w.leaf1_ecx & bit(9)) != 0;
    f.popcnt = (w.leaf1_ecx & bit(23)) != 0;
    f.lzcnt = (w.ext1_ecx & bit(5)) != 0;
    f.bmi1 = (w.leaf7_ebx & bit(3)) != 0;

    // AVX2 uses the YMM registers, which the system must save on a switch:
    // it says so by setting OSXSAVE and the XMM and YMM bits of XCR0.
    const bool osxsave = (w.leaf1_ecx & bit(27)) != 0;
    const bool ymm_saved = osxsave && (w.xcr0 & kXmmYmm) == kXmmYmm;
    const bool avx = ymm_saved && (w.leaf1_ecx & bit(28)) != 0;
    f.avx2 = avx && (w.leaf7_ebx & bit(5)) != 0;

    // AVX-512 needs the opmask and ZMM state as well; where the system is
    // asked, its answer stands in for those bits of XCR0.
    bool zmm_saved = false;
    switch (w.system_avx512) {
    case SystemAnswer::not_asked:
        zmm_saved = ymm_saved && (w.xcr0 & kAvx512State) == kAvx512State;
        break;
    case SystemAnswer::yes:
        zmm_saved = ymm_saved;
        break;
    case SystemAnswer::no:
        zmm_saved = false;
        break;
    }
    f.avx512f = avx && zmm_saved && (w.leaf7_ebx & bit(16)) != 0;
    f.avx512bw = f.avx512f && (w.leaf7_ebx & bit(30)) != 0;
    f.avx512vpopcntdq = f.avx512f && (w.leaf7_ecx & bit(14)) != 0;
    return f;
}

CpuidWords read_cpuid()
{
    CpuidWords w {};
#if defined(__x86_64__)
    unsigned a, b, c, d;
    __cpuid(0, a, b, c, d);
    const unsigned max_leaf = a;
    if (max_leaf >= 1) {
        __cpuid(1, a, b, c, d);
        w.leaf1_ecx = c;
    }
    if (max_leaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        w.leaf7_ebx = b;
        w.leaf7_ecx = c;
    }
    __cpuid(0x80000000u, a, b, c, d);
    if (a >= 0x80000001u) {
        __cpuid(0x80000001u, a, b, c, d);
        w.ext1_ecx = c;
    }
    // XGETBV faults where the system has not enabled it.
    if ((w.leaf1_ecx & bit(27)) != 0)
        w.xcr0 = read_xcr0();
    w.system_avx512 = ask_system_avx512();
#endif
    return w;
}

CpuFeatures detect_cpu_features()
{
    return features_from(read_cpuid());
}

} // namespace cpu
} // namespace rows

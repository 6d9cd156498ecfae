// What the processor can run, read from the processor itself: the CPUID
// words, the register state that the system saves (XCR0), and on macOS the
// system's own answer for AVX-512.  The line scan's chooser (lines.cpp) asks
// once per run.
//
// The reading and the deciding are kept apart: features_from() is a pure
// function of what was read, so that every combination, a Mac's included,
// can be tested on any machine.  pelkin and Lexorin carry the same file with
// the same names in their own namespace; the three share no code.
#ifndef RUVANE_CPU_FEATURES_H
#define RUVANE_CPU_FEATURES_H

#include <cstdint>

namespace lines {
namespace cpu {

// Whether the system says it saves the AVX-512 registers.  Only macOS is
// asked (it enables that state lazily, so XCR0 cannot tell); elsewhere XCR0
// is the answer.
enum class SystemAnswer { not_asked, yes, no };

// The words that the choice rests on, as read; a leaf that the processor
// lacks reads as zero, and so does XCR0 when the system does not enable
// XGETBV (OSXSAVE clear).
struct CpuidWords {
    std::uint32_t leaf1_ecx;    // SSSE3, POPCNT, OSXSAVE, AVX
    std::uint32_t leaf7_ebx;    // BMI1, AVX2, AVX512F, AVX512BW
    std::uint32_t leaf7_ecx;    // AVX512_VPOPCNTDQ
    std::uint32_t ext1_ecx;     // LZCNT, in leaf 0x80000001
    std::uint64_t xcr0;         // the register state the system saves
    SystemAnswer system_avx512; // macOS's hw.optional.avx512f
};

// The features that a kernel needs, each true only where the program may
// use it: a vector feature also needs its registers saved by the system.
struct CpuFeatures {
    bool ssse3;
    bool popcnt;
    bool lzcnt;
    bool bmi1;
    bool avx2;
    bool avx512f;
    bool avx512bw;
    bool avx512vpopcntdq;
};

// Decides the features from the words alone.
CpuFeatures features_from(const CpuidWords& words);

// Reads the words from this processor and system; all zero but on x86-64.
CpuidWords read_cpuid();

// features_from(read_cpuid()).
CpuFeatures detect_cpu_features();

} // namespace cpu
} // namespace lines

#endif

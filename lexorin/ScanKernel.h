// Internal to Lexorin (not installed): the kernels that turn a block of the
// dictionary into white-space masks.
//
// A kernel reads `chunks` whole 64-byte chunks from p and writes one mask per
// chunk: bit i of masks[k] is set when byte 64 * k + i is white space in the
// classic sense (blank, \t, \n, \v, \f, \r). It reads nothing outside the
// chunks it is given, so a caller pads a short last chunk itself. The kernels
// differ only in how many bytes one instruction sees; each lives in a source
// file of its own, compiled with its instruction set where that applies.
#ifndef LEXORIN_SCANKERNEL_H
#define LEXORIN_SCANKERNEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The vector kernels this build has. TEXTKIT_PORTABLE=1 leaves only the plain
// one; x86-64 always has SSE2 and may have AVX2 (asked of the processor at
// run time); 64-bit ARM always has NEON.
#if !TEXTKIT_PORTABLE && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define LEXORIN_KERNELS_X86 1
#else
#define LEXORIN_KERNELS_X86 0
#endif
#if !TEXTKIT_PORTABLE && defined(__aarch64__)
#define LEXORIN_KERNELS_NEON 1
#else
#define LEXORIN_KERNELS_NEON 0
#endif

namespace PX482 {
namespace detail {

using ScanKernelFn = void (*)(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);

struct ScanKernel {
    const char* name; // "plain", "sse2", "avx2" or "neon"
    ScanKernelFn fn;
};

void ScanMasksPlain(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);
#if LEXORIN_KERNELS_X86
void ScanMasksSse2(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);
void ScanMasksAvx2(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);
#endif
#if LEXORIN_KERNELS_NEON
void ScanMasksNeon(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);
#endif

// The kernels this build has and this processor runs: "plain" first, the
// preferred one last. The tests and fuzzers run every one of them.
std::vector<ScanKernel> UsableKernels();

// The preferred kernel, the last of UsableKernels(). The processor is asked
// once, at the first call; every query after that reuses the answer.
const ScanKernel& ChosenKernel();

} // namespace detail
} // namespace PX482

#endif // LEXORIN_SCANKERNEL_H

// The AVX2 kernel: thirty-two bytes per instruction. Only processors that
// report AVX2 run it (ScanKernel.cpp asks); the build compiles this file
// alone with AVX2 enabled.
#include "ScanKernel.h"

#if LEXORIN_KERNELS_X86
#include <immintrin.h>

namespace PX482 {
namespace detail {

namespace {

// One table look-up per byte: the table, indexed by the low four bits, holds
// the only white-space byte with those low bits (32 for 0, 9 to 13 for
// themselves) and 0 elsewhere. A byte is white space when the look-up gives
// it back; bytes from 0x80 up look up 0, and 0 itself looks up 32.
inline std::uint64_t Mask32(const unsigned char* p)
{
    const __m256i table = _mm256_setr_epi8(32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0,
                                           32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0);
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v)));
}

} // namespace

void ScanMasksAvx2(const unsigned char* p, std::size_t chunks, std::uint64_t* masks)
{
    for (std::size_t k = 0; k < chunks; ++k, p += 64)
        masks[k] = Mask32(p) | Mask32(p + 32) << 32;
}

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

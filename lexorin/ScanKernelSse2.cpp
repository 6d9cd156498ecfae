// The SSE2 kernel: sixteen bytes per instruction. SSE2 is part of every
// x86-64 processor, so this one needs no run-time check.
#include "ScanKernel.h"

#if LEXORIN_KERNELS_X86
#include <emmintrin.h>

namespace PX482 {
namespace detail {

namespace {

// SSE2 compares bytes as signed values only. Adding 119 moves the bytes 9 to
// 13 (and only those) onto -128 to -124, the five lowest signed values, so
// one compare finds them; the blank is one more compare.
inline std::uint64_t Mask16(const unsigned char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(119));
    const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), moved);
    const __m128i blanks = _mm_cmpeq_epi8(v, _mm_set1_epi8(32));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(controls, blanks)));
}

} // namespace

void ScanMasksSse2(const unsigned char* p, std::size_t chunks, std::uint64_t* masks)
{
    for (std::size_t k = 0; k < chunks; ++k, p += 64)
        masks[k] = Mask16(p) | Mask16(p + 16) << 16 | Mask16(p + 32) << 32 |
                   Mask16(p + 48) << 48;
}

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

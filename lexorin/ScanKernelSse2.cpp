// The SSE2 kernel: sixteen bytes per instruction. SSE2 is part of every
// x86-64 processor, so this one needs no run-time check.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_X86
#include <emmintrin.h>

namespace PX482 {
namespace detail {

namespace {

struct Sse2 {
    static __m128i Load(const unsigned char* p)
    {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }

    static std::uint64_t Bits(__m128i a, __m128i b, __m128i c, __m128i d)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
    }

    // SSE2 compares bytes as signed values only. Adding 119 moves the bytes
    // 9 to 13 (and only those) onto -128 to -124, the five lowest signed
    // values, so one compare finds them; the blank is one more compare.
    static __m128i White(__m128i v)
    {
        const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(119));
        const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), moved);
        return _mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(32)));
    }

    static __m128i Equal(__m128i v, __m128i a, __m128i b)
    {
        return _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b));
    }

    // Adding 31 moves a to z onto -128 to -103, the lowest signed values:
    // those bytes lose 32. The flipped result is `least` or more when the
    // unsigned maximum of the two is the byte itself.
    static __m128i AtLeast(__m128i v, __m128i least, __m128i flip)
    {
        const __m128i lower =
            _mm_cmpgt_epi8(_mm_set1_epi8(-102), _mm_add_epi8(v, _mm_set1_epi8(31)));
        const __m128i folded =
            _mm_xor_si128(_mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32))), flip);
        return _mm_cmpeq_epi8(_mm_max_epu8(folded, least), folded);
    }

    static __m128i Splat(unsigned char c)
    {
        return _mm_set1_epi8(static_cast<char>(c));
    }
};

using Sse2Bytes = Bytes16<Sse2>;

} // namespace

LEXORIN_DEFINE_KERNEL(Sse2, Sse2Bytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

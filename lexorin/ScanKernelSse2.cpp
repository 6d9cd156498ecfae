// The SSE2 kernel: sixteen bytes per instruction. SSE2 is part of every
// x86-64 processor, so this one needs no run-time check.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_X86
#include <emmintrin.h>

namespace PX482 {
namespace detail {

namespace {

inline std::uint64_t Bits(__m128i a, __m128i b, __m128i c, __m128i d)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(a))) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(b))) << 16 |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(c))) << 32 |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(d))) << 48;
}

inline __m128i Load(const unsigned char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// SSE2 compares bytes as signed values only. Adding 119 moves the bytes 9 to
// 13 (and only those) onto -128 to -124, the five lowest signed values, so
// one compare finds them; the blank is one more compare.
inline __m128i White16(const unsigned char* p)
{
    const __m128i v = Load(p);
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(119));
    const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), moved);
    return _mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(32)));
}

inline __m128i Equal16(const unsigned char* p, __m128i a, __m128i b)
{
    const __m128i v = Load(p);
    return _mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b));
}

// Adding 31 moves a to z onto -128 to -103, the lowest signed values: those
// bytes lose 32. The flipped result is `least` or more when the unsigned
// maximum of the two is the byte itself.
inline __m128i AtLeast16(const unsigned char* p, __m128i least, __m128i flip)
{
    const __m128i v = Load(p);
    const __m128i lower = _mm_cmpgt_epi8(_mm_set1_epi8(-102), _mm_add_epi8(v, _mm_set1_epi8(31)));
    const __m128i folded =
        _mm_xor_si128(_mm_sub_epi8(v, _mm_and_si128(lower, _mm_set1_epi8(32))), flip);
    return _mm_cmpeq_epi8(_mm_max_epu8(folded, least), folded);
}

struct Sse2Bytes {
    static std::uint64_t White(const unsigned char* p)
    {
        return Bits(White16(p), White16(p + 16), White16(p + 32), White16(p + 48));
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        const __m128i va = _mm_set1_epi8(static_cast<char>(a));
        const __m128i vb = _mm_set1_epi8(static_cast<char>(b));
        return Bits(Equal16(p, va, vb), Equal16(p + 16, va, vb), Equal16(p + 32, va, vb),
            Equal16(p + 48, va, vb));
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        const __m128i l = _mm_set1_epi8(static_cast<char>(least));
        const __m128i f = _mm_set1_epi8(static_cast<char>(flip));
        return Bits(AtLeast16(p, l, f), AtLeast16(p + 16, l, f), AtLeast16(p + 32, l, f),
            AtLeast16(p + 48, l, f));
    }
};

} // namespace

LEXORIN_DEFINE_KERNEL(Sse2, Sse2Bytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

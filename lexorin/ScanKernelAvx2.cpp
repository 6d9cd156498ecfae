// The AVX2 kernel: thirty-two bytes per instruction. Only processors that
// report AVX2, POPCNT and BMI1 run it (ScanKernel.cpp asks); the build
// compiles this file alone with all three enabled, the chunk walks included,
// whose word counts are population counts and whose word edges are found
// with BMI1's bit scans.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_X86
#include <immintrin.h>

namespace PX482 {
namespace detail {

namespace {

inline std::uint64_t Bits(__m256i low, __m256i high)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

inline __m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One table look-up per byte: the table, indexed by the low four bits, holds
// the only white-space byte with those low bits (32 for 0, 9 to 13 for
// themselves) and 0 elsewhere. A byte is white space when the look-up gives
// it back; bytes from 0x80 up look up 0, and 0 itself looks up 32.
inline __m256i White32(const unsigned char* p)
{
    const __m256i table = _mm256_setr_epi8(32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0, 32,
        0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0);
    const __m256i v = Load(p);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}

inline __m256i Equal32(const unsigned char* p, __m256i a, __m256i b)
{
    const __m256i v = Load(p);
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b));
}

// a to z lose 32 (they are the bytes whose distance from 'a' is at most 25,
// unsigned); the flipped result is `least` or more when the unsigned maximum
// of the two is the byte itself.
inline __m256i AtLeast32(const unsigned char* p, __m256i least, __m256i flip)
{
    const __m256i v = Load(p);
    const __m256i from_a = _mm256_sub_epi8(v, _mm256_set1_epi8('a'));
    const __m256i lower = _mm256_cmpeq_epi8(_mm256_min_epu8(from_a, _mm256_set1_epi8(25)), from_a);
    const __m256i folded =
        _mm256_xor_si256(_mm256_sub_epi8(v, _mm256_and_si256(lower, _mm256_set1_epi8(32))), flip);
    return _mm256_cmpeq_epi8(_mm256_max_epu8(folded, least), folded);
}

struct Avx2Bytes {
    static std::uint64_t White(const unsigned char* p)
    {
        return Bits(White32(p), White32(p + 32));
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
        const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
        return Bits(Equal32(p, va, vb), Equal32(p + 32, va, vb));
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        const __m256i l = _mm256_set1_epi8(static_cast<char>(least));
        const __m256i f = _mm256_set1_epi8(static_cast<char>(flip));
        return Bits(AtLeast32(p, l, f), AtLeast32(p + 32, l, f));
    }
};

} // namespace

LEXORIN_DEFINE_KERNEL(Avx2, Avx2Bytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

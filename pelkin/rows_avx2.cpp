// The AVX2 row kernel for x86-64: full rows of the default width 16 two at a
// time, one row in each 128-bit lane, built by the same code as the SSSE3
// kernel's (rows_x86.h) over 256-bit registers. Everything else, other
// widths and a short last row, goes to the SSSE3 kernel.
//
// The build compiles this file alone with AVX2; nothing in it runs before
// the CPU check has passed.
#include "rows.h"
#include "rows_x86.h"

#if PELKIN_KERNELS_X86

#include <immintrin.h>

namespace rows {
namespace {

using namespace x86;

// The register operations of rows_x86.h on 256-bit registers: two lanes.
struct Ops256 {
    using Reg = __m256i;
    static constexpr int kRows = 2;

    static Reg load(const void* p)
    {
        return _mm256_loadu_si256(static_cast<const __m256i*>(p));
    }
    static Reg both(const void* table16)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(table16)));
    }
    static Reg set1(char c)
    {
        return _mm256_set1_epi8(c);
    }
    static Reg and_(Reg a, Reg b)
    {
        return _mm256_and_si256(a, b);
    }
    static Reg or_(Reg a, Reg b)
    {
        return _mm256_or_si256(a, b);
    }
    static Reg select(Reg mask, Reg a, Reg b)
    {
        return _mm256_blendv_epi8(b, a, mask);
    }
    static Reg add(Reg a, Reg b)
    {
        return _mm256_add_epi8(a, b);
    }
    static Reg cmpgt(Reg a, Reg b)
    {
        return _mm256_cmpgt_epi8(a, b);
    }
    static Reg shuffle(Reg v, Reg index)
    {
        return _mm256_shuffle_epi8(v, index);
    }
    static Reg nibbles_high(Reg v)
    {
        return _mm256_srli_epi16(v, 4);
    }
    static Reg unpacklo(Reg a, Reg b)
    {
        return _mm256_unpacklo_epi8(a, b);
    }
    static Reg unpackhi(Reg a, Reg b)
    {
        return _mm256_unpackhi_epi8(a, b);
    }
    static Reg mid(Reg low, Reg high)
    {
        return _mm256_alignr_epi8(high, low, kMidBase);
    }
    template <int N> static Reg shl(Reg v)
    {
        return _mm256_slli_si256(v, N);
    }
    template <int N> static Reg shr(Reg v)
    {
        return _mm256_srli_si256(v, N);
    }
    template <int L> static __m128i lane(Reg v)
    {
        static_assert(L == 0 || L == 1, "two lanes");
        return L == 0 ? _mm256_castsi256_si128(v) : _mm256_extracti128_si256(v, 1);
    }
};

} // namespace

std::size_t format_block_avx2(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    const std::size_t full = width == 16 ? full_rows16<Ops256>(p, bytes, n, offset, color) : 0;
    if (full < n)
        p += format_block_ssse3(p, bytes + full, n - full, width, offset + full, color);
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

#endif

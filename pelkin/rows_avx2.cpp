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
    PELKIN_X86_LANE_OPS(__m256i, 2, _mm256, si256)
    static Reg both(const void* table16)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(table16)));
    }
    static Reg select(Reg mask, Reg a, Reg b)
    {
        return _mm256_blendv_epi8(b, a, mask);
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

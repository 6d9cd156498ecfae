// The line scan with SSE2, which every x86-64 CPU has.  NUL bytes are only
// gathered and looked at once, at the end of the block.
#include "lines.h"

#if RUVANE_KERNELS_X86

#include "lines_walk.h"

#include <emmintrin.h>

namespace {

// SSE2 has no popcount instruction.
inline uint64_t popcount_swar(uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555ull);
    v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
    v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return (v * 0x0101010101010101ull) >> 56;
}

template <bool ShortLimit> bool scan(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i zero = _mm_setzero_si128();
    __m128i nul = zero;
    __m128i tabs = zero;
    Walk w = start_walk<ShortLimit>(limit);

    auto chunk = [&](const char* q) __attribute__((always_inline))
    {
        uint64_t nl = 0;
        for (int k = 0; k < 4; k++) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * k));
            nl |= static_cast<uint64_t>(
                      static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
                << (16 * k);
            tabs = _mm_sub_epi8(tabs, _mm_cmpeq_epi8(v, tab));
            nul = _mm_or_si128(nul, _mm_cmpeq_epi8(v, zero));
        }
        const uint64_t lines = w.c.lines;
        take_line_feeds<ShortLimit>(w, nl, limit, [lines] { return lines + 1; });
        if (!ShortLimit)
            w.c.lines += popcount_swar(nl);
    };
    // TABs are counted in byte lanes, four a chunk at most, so 60 chunks
    // cannot overflow them; then they are summed up.
    auto sum_tabs = [&]() {
        const __m128i sums = _mm_sad_epu8(tabs, zero);
        w.c.tabs += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
        tabs = zero;
    };
    each_chunk<1, 4, 15>(p, n, chunk, sum_tabs);
    return finish_walk<ShortLimit>(w, _mm_movemask_epi8(nul) != 0, out);
}

} // namespace

bool scan_lines_sse2(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

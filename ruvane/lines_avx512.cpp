// The line scan with AVX-512 (F and BW), POPCNT, BMI1 and LZCNT, compiled
// for them and run only where the CPU has all of them.  A chunk is one
// register: its compares give bit masks straight away, which go to the
// population count and the bit counts with no gathering of sign bits, and
// its TABs go into byte lanes through a masked add.  As in the AVX2 kernel,
// chunks come in pairs, and nothing branches on what a chunk holds; NUL
// bytes are only gathered, as the smallest byte of each lane, and looked at
// once, at the end of the block.
#include "lines.h"

#if RUVANE_KERNELS_X86

#include "lines_walk.h"

#include <immintrin.h>

namespace {

template <bool ShortLimit> bool scan(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    const __m512i lf = _mm512_set1_epi8('\n');
    const __m512i tab = _mm512_set1_epi8('\t');
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i zero = _mm512_setzero_si512();
    __m512i least = _mm512_set1_epi8(-1);
    __m512i tabs = zero;
    Walk w = start_walk<ShortLimit>(limit);

    auto chunk = [&](__m512i v) __attribute__((always_inline))
    {
        const uint64_t nl = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(v, lf));
        const uint64_t lines = w.c.lines;
        take_line_feeds<ShortLimit>(w, nl, limit, [lines] { return lines + 1; });
        if (!ShortLimit)
            w.c.lines += count_ones(nl);
    };
    auto pair = [&](const char* q) __attribute__((always_inline))
    {
        const __m512i a = _mm512_loadu_si512(q);
        const __m512i b = _mm512_loadu_si512(q + 64);
        least = _mm512_min_epu8(least, _mm512_min_epu8(a, b));
        tabs = _mm512_mask_add_epi8(tabs, _mm512_cmpeq_epi8_mask(a, tab), tabs, one);
        tabs = _mm512_mask_add_epi8(tabs, _mm512_cmpeq_epi8_mask(b, tab), tabs, one);
        chunk(a);
        chunk(b);
    };
    // The byte lanes take two TABs a pair, so they are summed up every 120
    // pairs, before they can overflow: into 64-bit lanes, which are added
    // up once, at the end.
    __m512i sums = zero;
    auto sum_tabs = [&]() {
        sums = _mm512_add_epi64(sums, _mm512_sad_epu8(tabs, zero));
        tabs = zero;
    };
    each_chunk<2, 8, 15>(p, n, pair, sum_tabs);
    // From memory: GCC 12 takes the undefined upper parts in its 512-bit
    // extracts and reductions for uninitialised values.
    alignas(64) uint64_t lanes[8];
    _mm512_store_si512(lanes, sums);
    for (uint64_t s : lanes)
        w.c.tabs += s;
    return finish_walk<ShortLimit>(w, _mm512_cmpeq_epi8_mask(least, zero) != 0, out);
}

} // namespace

bool scan_lines_avx512(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

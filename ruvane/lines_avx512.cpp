// The line scan with AVX-512 (F and BW), POPCNT, BMI1 and LZCNT, compiled
// for them and run only where the CPU has all of them.  A chunk is one
// register: its compares give bit masks straight away, which go to the
// population count and the bit counts with no gathering of sign bits.
//
// Two chunks make a step, and as in the AVX2 kernel only the steps whose
// smallest byte is below a line feed count their TABs, into byte lanes
// through a masked add, and gather their smallest byte, which tells of a
// NUL once, at the end of the block.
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
    Walk w = start_walk(limit);

    auto chunk = [&](__m512i v) __attribute__((always_inline))
    {
        const uint64_t nl = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(v, lf));
        const uint64_t lines = w.c.lines;
        take_line_feeds<ShortLimit>(w, nl, limit, [lines] { return lines + 1; });
        if (!ShortLimit)
            w.c.lines += count_ones(nl);
    };
    auto step = [&](const char* q) __attribute__((always_inline))
    {
        const __m512i a = _mm512_loadu_si512(q);
        const __m512i b = _mm512_loadu_si512(q + 64);
        const __m512i small = _mm512_min_epu8(a, b);
        if (_mm512_cmplt_epu8_mask(small, lf) != 0) {
            least = _mm512_min_epu8(least, small);
            tabs = _mm512_mask_add_epi8(tabs, _mm512_cmpeq_epi8_mask(a, tab), tabs, one);
            tabs = _mm512_mask_add_epi8(tabs, _mm512_cmpeq_epi8_mask(b, tab), tabs, one);
        }
        chunk(a);
        chunk(b);
    };
    // The byte lanes take two TABs a step, so they are summed up every 127
    // steps, before they can overflow.
    auto sum_tabs = [&]() {
        // The sums of eight lanes each, added from memory: GCC 12 takes the
        // undefined upper parts in its 512-bit extracts and reductions for
        // uninitialised values, and this runs only every 127 steps.
        alignas(64) uint64_t sums[8];
        _mm512_store_si512(sums, _mm512_sad_epu8(tabs, zero));
        for (uint64_t s : sums)
            w.c.tabs += s;
        tabs = zero;
    };
    each_chunk<2, 127>(p, n, step, sum_tabs);
    return finish_walk(w, _mm512_cmpeq_epi8_mask(least, zero) != 0, out);
}

} // namespace

bool scan_lines_avx512(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

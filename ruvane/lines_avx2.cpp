// The line scan with AVX2, POPCNT, BMI1 and LZCNT, compiled for them and run
// only where the CPU has all four.  Chunks come in pairs, four registers, and
// every byte is looked at the same way, with no branch on what it holds:
// TABs go into byte lanes, the least byte of each lane is kept, which tells
// of a NUL once, at the end of the block, and each chunk's line feeds go to
// the walk.  Testing a pair (or more) for bytes below a line feed first, and
// counting TABs only where there are any, runs fewer instructions, but the
// branch on it is as good as random in text indented with TABs, and the
// kernel ran 30 % slower for it (docs/kernels.md).
#include "lines.h"

#if RUVANE_KERNELS_X86

#include "lines_walk.h"

#include <immintrin.h>

namespace {

// The bit mask of the bytes of the chunk [a, b] equal to c.
inline uint64_t mask64(__m256i a, __m256i b, __m256i c)
{
    return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c))) |
        static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c))))
        << 32;
}

template <bool ShortLimit> bool scan(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    const __m256i lf = _mm256_set1_epi8('\n');
    const __m256i tab = _mm256_set1_epi8('\t');
    const __m256i zero = _mm256_setzero_si256();
    __m256i least = _mm256_set1_epi8(-1);
    __m256i tabs = zero;
    Walk w = start_walk<ShortLimit>(limit);

    // One chunk's line feeds.
    auto chunk = [&](__m256i a, __m256i b) __attribute__((always_inline))
    {
        const uint64_t nl = mask64(a, b, lf);
        const uint64_t lines = w.c.lines;
        take_line_feeds<ShortLimit>(w, nl, limit, [lines] { return lines + 1; });
        if (!ShortLimit)
            w.c.lines += count_ones(nl);
    };
    // Two chunks: their TABs into byte lanes, their least byte, their line
    // feeds.
    auto pair = [&](const char* q) __attribute__((always_inline))
    {
        const __m256i* v = reinterpret_cast<const __m256i*>(q);
        const __m256i a0 = _mm256_loadu_si256(v);
        const __m256i b0 = _mm256_loadu_si256(v + 1);
        const __m256i a1 = _mm256_loadu_si256(v + 2);
        const __m256i b1 = _mm256_loadu_si256(v + 3);
        least = _mm256_min_epu8(
            least, _mm256_min_epu8(_mm256_min_epu8(a0, b0), _mm256_min_epu8(a1, b1)));
        const __m256i t0 = _mm256_add_epi8(_mm256_cmpeq_epi8(a0, tab), _mm256_cmpeq_epi8(b0, tab));
        const __m256i t1 = _mm256_add_epi8(_mm256_cmpeq_epi8(a1, tab), _mm256_cmpeq_epi8(b1, tab));
        tabs = _mm256_sub_epi8(tabs, _mm256_add_epi8(t0, t1));
        // Left to itself, clang moves this work after the walks of all the
        // chunks of a round, where it runs out of registers; an empty
        // statement that takes both sums keeps it here.
        __asm__("" : "+x"(least), "+x"(tabs));
        chunk(a0, b0);
        chunk(a1, b1);
    };
    // The byte lanes take four TABs a pair, so they are summed up every 48
    // pairs, before they can overflow: into 64-bit lanes, which are added
    // up once, at the end.
    __m256i sums = zero;
    auto sum_tabs = [&]() {
        sums = _mm256_add_epi64(sums, _mm256_sad_epu8(tabs, zero));
        tabs = zero;
    };
    each_chunk<2, 16, 3>(p, n, pair, sum_tabs);
    const __m128i half =
        _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    w.c.tabs = static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
    return finish_walk<ShortLimit>(
        w, _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0, out);
}

} // namespace

bool scan_lines_avx2(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

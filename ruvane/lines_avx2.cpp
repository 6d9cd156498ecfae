// The line scan with AVX2, POPCNT, BMI1 and LZCNT, compiled for them and run
// only where the CPU has all four.  NUL bytes are only gathered, as the
// smallest byte of each lane, and looked at once, at the end of the block.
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
    Walk w = start_walk(limit);

    // One chunk: its TABs into byte lanes, its least byte, its line feeds.
    auto chunk = [&](const char* q) __attribute__((always_inline))
    {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
        tabs = _mm256_sub_epi8(tabs, _mm256_cmpeq_epi8(a, tab));
        tabs = _mm256_sub_epi8(tabs, _mm256_cmpeq_epi8(b, tab));
        least = _mm256_min_epu8(least, _mm256_min_epu8(a, b));
        const uint64_t nl = mask64(a, b, lf);
        const uint64_t lines = w.c.lines;
        take_line_feeds<ShortLimit>(w, nl, limit, [lines] { return lines + 1; });
        if (!ShortLimit)
            w.c.lines += static_cast<uint64_t>(_mm_popcnt_u64(nl));
    };
    // The byte lanes take two TABs a chunk, so they are summed up every
    // 127 chunks, before they can overflow.
    auto sum_tabs = [&]() {
        const __m256i sums = _mm256_sad_epu8(tabs, zero);
        const __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        w.c.tabs += static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
        tabs = zero;
    };
    each_chunk<127>(p, n, chunk, sum_tabs);
    return finish_walk(w, _mm256_movemask_epi8(_mm256_cmpeq_epi8(least, zero)) != 0, out);
}

} // namespace

bool scan_lines_avx2(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

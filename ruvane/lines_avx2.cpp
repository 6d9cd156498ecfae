// The line scan with AVX2 and POPCNT, compiled for them and run only where
// the CPU has both.  NUL bytes are only gathered, as the smallest byte of
// each lane, and looked at once, at the end of the block.
#include "lines.h"

#if defined(__x86_64__) && !TEXTKIT_PORTABLE

#include "lines_walk.h"

#include <immintrin.h>

namespace {

int popcount_hw(uint64_t v)
{
	return __builtin_popcountll(v);
}

// The bit mask of the bytes of the chunk [a, b] equal to c.
inline uint64_t mask64(__m256i a, __m256i b, __m256i c)
{
	return static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c))) |
	       static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c))))
	           << 32;
}

} // namespace

bool scan_lines_avx2(const char *p, size_t n, uint64_t limit, LineCounts *out)
{
	const __m256i lf = _mm256_set1_epi8('\n');
	const __m256i tab = _mm256_set1_epi8('\t');
	__m256i least = _mm256_set1_epi8(-1);
	Walk w = {};
	char padded[64];

	for (uint64_t base = 0; base < n; base += 64) {
		const char *q = n - base >= 64 ? p + base : pad_tail(padded, p + base, n - base);
		__m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
		__m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32));
		w.c.tabs += static_cast<uint64_t>(popcount_hw(mask64(a, b, tab)));
		least = _mm256_min_epu8(least, _mm256_min_epu8(a, b));
		take_line_feeds<popcount_hw>(w, mask64(a, b, lf), base, limit);
	}
	if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(least, _mm256_setzero_si256())) != 0)
		return false;
	*out = w.c;
	return true;
}

#endif

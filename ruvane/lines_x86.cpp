// The line scan with SSE2, which every x86-64 CPU has, and with AVX2, which
// runs only where the CPU says it has it.
//
// Both take the block 64 bytes at a time and make a bit mask of its line
// feeds.  Most such chunks cannot end a long line: the line that runs into
// the chunk, even if it ended at the chunk's last byte, would still be within
// the limit, and every line that starts inside it is shorter than 64.  For
// those the lines are only counted and the start of the next line taken from
// the highest bit.  Otherwise every line feed is visited with a bit scan.
// NUL bytes are only gathered and looked at once, at the end of the block.
#include "lines.h"

#if defined(__x86_64__) && !TEXTKIT_PORTABLE

#include <cstring>

#include <immintrin.h>

namespace {

// The state of a pass between chunks.
struct Walk {
	uint64_t start;          // where the current line began
	LineCounts c;
};

// Takes the line feeds of the chunk at base.  popcount is passed in, so that
// each version uses what its CPU has.
template <int (*Popcount)(uint64_t)>
inline __attribute__((always_inline)) void take_line_feeds(Walk &w, uint64_t nl, uint64_t base,
                                                          uint64_t limit)
{
	if (nl == 0)
		return;
	if (limit >= 63 && base + 63 - w.start <= limit) {
		w.c.lines += static_cast<uint64_t>(Popcount(nl));
		w.start = base + 64 - static_cast<uint64_t>(__builtin_clzll(nl));
		return;
	}
	do {
		uint64_t pos = base + static_cast<uint64_t>(__builtin_ctzll(nl));
		uint64_t len = pos - w.start;
		w.c.lines++;
		if (len > limit) {
			w.c.long_count++;
			if (len > w.c.longest) {
				w.c.longest = len;
				w.c.longest_line = w.c.lines;
			}
		}
		w.start = pos + 1;
		nl &= nl - 1;
	} while (nl != 0);
}

// The last bytes of a block, short of a whole chunk, padded with a byte
// that is neither a line feed, a TAB nor a NUL.
inline const char *pad_tail(char (&chunk)[64], const char *p, size_t n)
{
	memset(chunk, 'x', sizeof chunk);
	memcpy(chunk, p, n);
	return chunk;
}

int popcount_swar(uint64_t v)
{
	v = v - ((v >> 1) & 0x5555555555555555ull);
	v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
	v = (v + (v >> 4)) & 0x0f0f0f0f0f0f0f0full;
	return static_cast<int>((v * 0x0101010101010101ull) >> 56);
}

} // namespace

bool scan_lines_x86_sse2(const char *p, size_t n, uint64_t limit, LineCounts *out)
{
	const __m128i lf = _mm_set1_epi8('\n');
	const __m128i tab = _mm_set1_epi8('\t');
	const __m128i zero = _mm_setzero_si128();
	__m128i nul = zero;
	Walk w = {};
	char padded[64];

	uint64_t base = 0;
	while (base < n) {
		// TABs are counted in byte lanes, four a chunk at most, so 63
		// chunks cannot overflow them; then they are summed up.
		__m128i tabs = zero;
		for (int round = 0; round < 63 && base < n; round++, base += 64) {
			const char *q = n - base >= 64 ? p + base : pad_tail(padded, p + base, n - base);
			uint64_t nl = 0;
			for (int k = 0; k < 4; k++) {
				__m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(q + 16 * k));
				nl |= static_cast<uint64_t>(static_cast<uint32_t>(
				          _mm_movemask_epi8(_mm_cmpeq_epi8(v, lf))))
				      << (16 * k);
				tabs = _mm_sub_epi8(tabs, _mm_cmpeq_epi8(v, tab));
				nul = _mm_or_si128(nul, _mm_cmpeq_epi8(v, zero));
			}
			take_line_feeds<popcount_swar>(w, nl, base, limit);
		}
		__m128i sums = _mm_sad_epu8(tabs, zero);
		w.c.tabs += static_cast<uint64_t>(_mm_cvtsi128_si64(sums)) +
		            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
	}
	if (_mm_movemask_epi8(nul) != 0)
		return false;
	*out = w.c;
	return true;
}

namespace {

__attribute__((target("popcnt"))) int popcount_hw(uint64_t v)
{
	return __builtin_popcountll(v);
}

} // namespace

__attribute__((target("avx2,popcnt")))
bool scan_lines_x86_avx2(const char *p, size_t n, uint64_t limit, LineCounts *out)
{
	const __m256i lf = _mm256_set1_epi8('\n');
	const __m256i tab = _mm256_set1_epi8('\t');
	const __m256i zero = _mm256_setzero_si256();
	__m256i nul = zero;
	Walk w = {};
	char padded[64];

	for (uint64_t base = 0; base < n; base += 64) {
		const char *q = n - base >= 64 ? p + base : pad_tail(padded, p + base, n - base);
		__m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q));
		__m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(q + 32));
		uint64_t nl = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, lf))) |
		              static_cast<uint64_t>(static_cast<uint32_t>(
		                  _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, lf))))
		                  << 32;
		uint64_t tabs = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, tab))) |
		                static_cast<uint64_t>(static_cast<uint32_t>(
		                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(b, tab))))
		                    << 32;
		w.c.tabs += static_cast<uint64_t>(__builtin_popcountll(tabs));
		nul = _mm256_or_si256(nul, _mm256_or_si256(_mm256_cmpeq_epi8(a, zero),
		                                           _mm256_cmpeq_epi8(b, zero)));
		take_line_feeds<popcount_hw>(w, nl, base, limit);
	}
	if (_mm256_movemask_epi8(nul) != 0)
		return false;
	*out = w.c;
	return true;
}

bool cpu_has_avx2()
{
	// The CPU data may not be filled in yet when this runs among the
	// program's static initialisers.
	__builtin_cpu_init();
	return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

#endif

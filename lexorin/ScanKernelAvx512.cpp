// WordLengths' chunk walk with AVX-512 (F, BW and VPOPCNTDQ): the "avx512"
// kernel is the AVX2 one with this walk in place of its own. Only processors
// that report all three, and AVX2, POPCNT and BMI1 besides, run it
// (ScanKernel.cpp asks); the build compiles this file alone for them.
//
// The other walks take a chunk's words by their counts or first bytes, and
// ran no faster on 512-bit registers. This one has to sort every word by its
// length, which one by one costs a counter store per word. Here it is
// counted a chunk at a time instead: a word of n bytes or more is a word
// start with n non-blanks from it, so the starts at which the non-blank mask
// holds a run of 1, 2, ... 24 bytes are counted in three registers of eight
// lengths each, and the words of exactly n are the difference between the
// counts for n and n + 1. Longer words are rare and tallied one by one.

// GCC 12 takes the undefined register that some of its own AVX-512
// intrinsics start from for a variable that may be used uninitialized; the
// warning has to be off before its header is read, where it points.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "ChunkWalk.h"

#if LEXORIN_KERNELS_X86
#include <immintrin.h>

namespace PX482 {
namespace detail {

namespace {

// The white-space mask of a chunk, by the table look-up of the AVX2 kernel
// on one register.
inline std::uint64_t White64(const unsigned char* p)
{
    const __m512i table =
        _mm512_broadcast_i32x4(_mm_setr_epi8(32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0));
    const __m512i v = _mm512_loadu_si512(p);
    return _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(table, v), v));
}

// The lengths the registers count: 1 to kCounted.
constexpr unsigned kCounted = 24;

} // namespace

void LengthChunksAvx512(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LengthTally t = tally;
    // Lane j of at_least[b] counts the words of 8 b + j + 1 bytes or more.
    __m512i at_least[3] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512()};
    std::uint64_t longer = 0; // words of more than kCounted bytes
    const __m512i ones = _mm512_set1_epi64(-1);
    const __m512i shifts = _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    const __m512i top = _mm512_set1_epi64(7);
    for (std::size_t k = 0; k < chunks; ++k, p += 64) {
        const std::uint64_t white = White64(p);
        if (white == 0) {
            t.run += 64;
            continue;
        }
        const std::uint64_t open = t.run != 0;
        const std::uint64_t word = ~white;
        std::uint64_t starts = Starts(white, open);
        if (open != 0)
            Tally(t, t.run + Ctz(white));
        // A word that runs on into the next chunk is measured there.
        starts &= ~((word >> 63) << (63 - Clz(starts | 1)));
        t.run = Clz(white);

        // Lane j: the bits of `word` from which j + 1 of them are set, by
        // and-ing word >> j with every lane below it.
        const __m512i from = _mm512_set1_epi64(static_cast<long long>(starts));
        __m512i runs = _mm512_srlv_epi64(_mm512_set1_epi64(static_cast<long long>(word)), shifts);
        runs = _mm512_and_si512(runs, _mm512_alignr_epi64(runs, ones, 7));
        runs = _mm512_and_si512(runs, _mm512_alignr_epi64(runs, ones, 6));
        runs = _mm512_and_si512(runs, _mm512_alignr_epi64(runs, ones, 4));
        at_least[0] =
            _mm512_add_epi64(at_least[0], _mm512_popcnt_epi64(_mm512_and_si512(runs, from)));
        // Runs of 8 + j + 1: a run of 8 followed by one of j + 1.
        const __m512i runs8 =
            _mm512_and_si512(_mm512_permutexvar_epi64(top, runs), _mm512_srli_epi64(runs, 8));
        at_least[1] =
            _mm512_add_epi64(at_least[1], _mm512_popcnt_epi64(_mm512_and_si512(runs8, from)));
        const __m512i runs16 =
            _mm512_and_si512(_mm512_permutexvar_epi64(top, runs8), _mm512_srli_epi64(runs, 16));
        at_least[2] =
            _mm512_add_epi64(at_least[2], _mm512_popcnt_epi64(_mm512_and_si512(runs16, from)));

        std::uint64_t long_starts = starts & RunsOfAtLeast(word, kCounted + 1);
        if (long_starts != 0) {
            longer += Popcount(long_starts);
            do {
                Tally(t, Ctz(~(word >> Ctz(long_starts))));
                long_starts &= long_starts - 1;
            } while (long_starts != 0);
        }
    }
    alignas(64) std::uint64_t counts[kCounted + 1];
    for (unsigned b = 0; b < 3; ++b)
        _mm512_store_si512(counts + 8 * b, at_least[b]);
    counts[kCounted] = longer;
    for (std::size_t size = 1; size <= kCounted && size <= t.limit; ++size)
        AddClamped(t.slots[size], counts[size - 1] - counts[size]);
    tally = t;
}

} // namespace detail
} // namespace PX482

#endif

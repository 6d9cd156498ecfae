// WordLengths' chunk walk with AVX-512 (F, BW and VPOPCNTDQ): the "avx512"
// kernel is the AVX2 one with this walk in place of its own. Only processors
// that report all three, and AVX2, POPCNT and BMI1 besides, run it
// (ScanKernel.cpp asks); the build compiles this file alone for them.
//
// The other walks take a chunk's words by their counts or first bytes, and
// ran no faster on 512-bit registers. This one has to sort every word by its
// length, which one by one costs a counter store per word. Here the words of
// eight chunks are counted at once, one chunk to each 64-bit lane, the way
// the AVX2 walk counts four: starting from the last bytes of the words, step
// n keeps one bit for each word of n + 1 bytes or more, one byte further
// back into it at each step, and a population count per lane counts them.
// The words of exactly n are the difference between the counts for n and
// n + 1. A lane counts no word that touches its chunk's first or last byte;
// LaneEdges (ChunkWalk.h) tallies the one a chunk that is left, and the
// longer words, which are rare, are tallied one by one.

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

// For the word-by-word walk, which takes the last chunks of a run.
struct Avx512Bytes {
    static std::uint64_t White(const unsigned char* p)
    {
        return White64(p);
    }
};

// The lengths the registers count: 1 to kCounted. A step costs four
// instructions for eight chunks, a longer word about ten on its own; in a
// dictionary few words are longer than 16 bytes.
constexpr unsigned kCounted = 16;

// The words of the whole groups of eight chunks at p.
inline std::uint64_t LengthGroups(const unsigned char* p, std::size_t groups, std::uint64_t run,
    LaneTally<8>& s, LengthTally& t, std::uint64_t* counts)
{
    // at_least[n]: the words of n + 1 bytes or more that the registers saw,
    // in eight 64-bit lanes.
    __m512i at_least[kCounted];
    for (__m512i& count : at_least)
        count = _mm512_setzero_si512();
    for (const unsigned char* const end = p + 512 * groups; p != end; p += 512) {
        std::uint64_t white[8];
        for (unsigned j = 0; j < 8; ++j)
            white[j] = White64(p + 64 * j);
        const __m512i w =
            _mm512_set_epi64(static_cast<long long>(white[7]), static_cast<long long>(white[6]),
                static_cast<long long>(white[5]), static_cast<long long>(white[4]),
                static_cast<long long>(white[3]), static_cast<long long>(white[2]),
                static_cast<long long>(white[1]), static_cast<long long>(white[0]));
        // The last bytes of the words, but for the word that runs on into
        // the next chunk (bit 63 of the shifted mask is clear) and the one at
        // the first byte: w - 1 has the bits up to the first white byte set.
        __m512i step = _mm512_andnot_si512(w, _mm512_srli_epi64(w, 1));
        step = _mm512_andnot_si512(_mm512_add_epi64(w, _mm512_set1_epi64(-1)), step);
        for (unsigned n = 0; n < kCounted; ++n) {
            at_least[n] = _mm512_add_epi64(at_least[n], _mm512_popcnt_epi64(step));
            step = _mm512_andnot_si512(w, _mm512_srli_epi64(step, 1));
        }
        for (unsigned j = 0; j < 8; ++j)
            run = LaneEdges(white[j], run, j, s, t);
        const unsigned any = _mm512_test_epi64_mask(step, step);
        if (any != 0) {
            alignas(64) std::uint64_t longs[8];
            _mm512_store_si512(longs, step);
            for (unsigned lanes = any; lanes != 0; lanes &= lanes - 1)
                LongWords(longs[Ctz(lanes)], white[Ctz(lanes)], kCounted, s);
        }
    }
    alignas(64) std::uint64_t lanes[8];
    for (unsigned n = 0; n < kCounted; ++n) {
        _mm512_store_si512(lanes, at_least[n]);
        counts[n + 1] =
            lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
    }
    return run;
}

} // namespace

void LengthChunksAvx512(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LaneLengths<Avx512Bytes, 8, kCounted>(p, chunks, tally, LengthGroups);
}

} // namespace detail
} // namespace PX482

#endif

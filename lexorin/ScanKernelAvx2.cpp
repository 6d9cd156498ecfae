// The AVX2 kernel: thirty-two bytes per instruction. Only processors that
// report AVX2, POPCNT and BMI1 run it (ScanKernel.cpp asks); the build
// compiles this file alone with all three enabled, the chunk walks included,
// whose word counts are population counts and whose word edges are found
// with BMI1's bit scans.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_X86
#include <immintrin.h>

namespace PX482 {
namespace detail {

namespace {

inline std::uint64_t Bits(__m256i low, __m256i high)
{
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(low))) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

inline __m256i Load(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// One table look-up per byte: the table, indexed by the low four bits, holds
// the only white-space byte with those low bits (32 for 0, 9 to 13 for
// themselves) and 0 elsewhere. A byte is white space when the look-up gives
// it back; bytes from 0x80 up look up 0, and 0 itself looks up 32.
inline __m256i White32(const unsigned char* p)
{
    const __m256i table = _mm256_setr_epi8(32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0, 32,
        0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0);
    const __m256i v = Load(p);
    return _mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, v), v);
}

inline __m256i Equal32(const unsigned char* p, __m256i a, __m256i b)
{
    const __m256i v = Load(p);
    return _mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b));
}

// a to z lose 32 (they are the bytes whose distance from 'a' is at most 25,
// unsigned); the flipped result is `least` or more when the unsigned maximum
// of the two is the byte itself.
inline __m256i AtLeast32(const unsigned char* p, __m256i least, __m256i flip)
{
    const __m256i v = Load(p);
    const __m256i from_a = _mm256_sub_epi8(v, _mm256_set1_epi8('a'));
    const __m256i lower = _mm256_cmpeq_epi8(_mm256_min_epu8(from_a, _mm256_set1_epi8(25)), from_a);
    const __m256i folded =
        _mm256_xor_si256(_mm256_sub_epi8(v, _mm256_and_si256(lower, _mm256_set1_epi8(32))), flip);
    return _mm256_cmpeq_epi8(_mm256_max_epu8(folded, least), folded);
}

struct Avx2Bytes {
    static std::uint64_t White(const unsigned char* p)
    {
        return Bits(White32(p), White32(p + 32));
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        const __m256i va = _mm256_set1_epi8(static_cast<char>(a));
        const __m256i vb = _mm256_set1_epi8(static_cast<char>(b));
        return Bits(Equal32(p, va, vb), Equal32(p + 32, va, vb));
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        const __m256i l = _mm256_set1_epi8(static_cast<char>(least));
        const __m256i f = _mm256_set1_epi8(static_cast<char>(flip));
        return Bits(AtLeast32(p, l, f), AtLeast32(p + 32, l, f));
    }
};

// SpellCheck's and AcronymToWord's skip, which looks for the first word start
// whose byte passes AtLeast. Most chunks it passes over have no such byte
// anywhere, and those need no white-space mask: the bytes are tested first,
// with no mask made of them. Only a chunk where some byte passes has its word
// starts found, still in registers, as the bytes after a white one that are
// not white themselves; the byte before a chunk is read with it, so that no
// chunk depends on the one before. The first chunk of a run, whose byte
// before is not in it, goes the way of the generic walk.
template <>
std::size_t SkipChunks<Avx2Bytes>(const unsigned char* p, std::size_t chunks, SkipState& state)
{
    if (chunks == 0)
        return 0;
    const std::uint64_t first =
        Starts(Avx2Bytes::White(p), state.open) & Avx2Bytes::AtLeast(p, state.least, state.flip);
    if (first != 0)
        return Ctz(first);
    const __m256i least = _mm256_set1_epi8(static_cast<char>(state.least));
    const __m256i flip = _mm256_set1_epi8(static_cast<char>(state.flip));
    for (std::size_t k = 1; k < chunks; ++k) {
        const unsigned char* q = p + 64 * k;
        const __m256i low = AtLeast32(q, least, flip);
        const __m256i high = AtLeast32(q + 32, least, flip);
        const __m256i any = _mm256_or_si256(low, high);
        if (_mm256_testz_si256(any, any))
            continue;
        const __m256i found_low =
            _mm256_and_si256(low, _mm256_andnot_si256(White32(q), White32(q - 1)));
        const __m256i found_high =
            _mm256_and_si256(high, _mm256_andnot_si256(White32(q + 32), White32(q + 31)));
        const __m256i found = _mm256_or_si256(found_low, found_high);
        if (!_mm256_testz_si256(found, found))
            return 64 * k + Ctz(Bits(found_low, found_high));
    }
    state.open = (~Avx2Bytes::White(p + 64 * (chunks - 1))) >> 63;
    return 64 * chunks;
}

// WordLengths' walk, four chunks at a time, one in each 64-bit lane of a
// register. The generic walk sorts every word by its length with a counter
// store each; here the words of up to kCounted bytes are counted a group of
// chunks at a time instead. Starting from the last bytes of the words, each
// step keeps the bits whose byte is one further back into a word than the
// step before (shift by one, and with the non-blanks), so that step n leaves
// one bit for each word of n + 1 bytes or more. Counting those bits gives
// how many words are at least that long, and the words of exactly n are the
// difference between n and n + 1.
//
// The counts are kept per byte and summed into 64-bit lanes once a round.
// The bits of step n are n + 2 or more apart (a word of n + 1 bytes and the
// white byte before it lie between two), so a byte holds up to four of them
// at step 0, three at step 1, two up to step 5 and one from step 6 on; each
// step is counted the cheapest way that its bytes allow, and the steps of
// one bit a byte two to a counter, in its low and high four bits, so that
// fewer registers hold them.
//
// A lane counts no word that touches its chunk's first or last byte: one
// word a chunk is left, the one at its first byte, which ran in from the
// chunk before or starts there, and LaneEdges (ChunkWalk.h) tallies it. The
// longer words, which are rare, are tallied one by one.
constexpr unsigned kCounted = 12;
// Four bits of a shared counter grow by at most 1 a group, and the bytes
// of the others by at most 4 (the last bytes of four one-byte words).
constexpr std::size_t kGroupsPerRound = 15;

// The bits of each byte of m, counted by looking up each half in a table.
inline __m256i ByteCounts(__m256i m)
{
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
        2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i lows = _mm256_shuffle_epi8(table, _mm256_and_si256(m, low));
    const __m256i highs =
        _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(m, 4), low));
    return _mm256_add_epi8(lows, highs);
}

// The bits of each byte of m, which holds one at most in each half.
inline __m256i HalfCounts(__m256i m)
{
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i one = _mm256_set1_epi8(1);
    return _mm256_add_epi8(_mm256_min_epu8(_mm256_andnot_si256(low, m), one),
        _mm256_min_epu8(_mm256_and_si256(m, low), one));
}

// The bits of each byte of m, which holds one at most.
inline __m256i Ones(__m256i m)
{
    return _mm256_min_epu8(m, _mm256_set1_epi8(1));
}

// The next step: the bits one byte further back into their words.
inline __m256i Next(__m256i step, __m256i w)
{
    return _mm256_andnot_si256(w, _mm256_srli_epi64(step, 1));
}

// The white-space masks of the group of four chunks at p, a chunk to a lane.
inline __m256i GroupMasks(const unsigned char* p, std::uint64_t (&white)[4])
{
    for (unsigned j = 0; j < 4; ++j)
        white[j] = Avx2Bytes::White(p + 64 * j);
    return _mm256_setr_epi64x(static_cast<long long>(white[0]), static_cast<long long>(white[1]),
        static_cast<long long>(white[2]), static_cast<long long>(white[3]));
}

// The words of more than kCounted bytes, whose byte kCounted + 1 from the
// end is a bit of `step`, tallied one by one from the white-space masks `w`.
inline void LongLanes(__m256i step, __m256i w, LaneTally<4>& s)
{
    alignas(32) std::uint64_t longs[4];
    alignas(32) std::uint64_t white[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(longs), step);
    _mm256_store_si256(reinterpret_cast<__m256i*>(white), w);
    // The lanes that hold any.
    unsigned lanes = static_cast<unsigned>(_mm256_movemask_pd(
                         _mm256_castsi256_pd(_mm256_cmpeq_epi64(step, _mm256_setzero_si256())))) ^
        15;
    do {
        const unsigned j = Ctz(lanes);
        LongWords(longs[j], white[j], kCounted, s);
        lanes &= lanes - 1;
    } while (lanes != 0);
}

// The words of the whole groups of four chunks at p, counted in rounds.
inline std::uint64_t LengthGroups(const unsigned char* p, std::size_t groups, std::uint64_t run,
    LaneTally<4>& s, LengthTally& t, std::uint64_t* at_least)
{
    // totals[n]: the words of n + 1 bytes or more that the registers saw, in
    // four 64-bit lanes.
    __m256i totals[kCounted];
    for (__m256i& total : totals)
        total = _mm256_setzero_si256();
    const __m256i both = _mm256_set1_epi8(static_cast<char>(0x81));
    while (groups != 0) {
        const std::size_t round = groups < kGroupsPerRound ? groups : kGroupsPerRound;
        groups -= round;
        // Named one by one, not an array, so that GCC keeps them in
        // registers: c0 to c5 count steps 0 to 5, c67 steps 6 and 7 in its
        // low and high four bits, and so on.
        __m256i c0 = _mm256_setzero_si256(), c1 = c0, c2 = c0, c3 = c0, c4 = c0, c5 = c0;
        __m256i c67 = c0, c89 = c0, c1011 = c0;
        for (const unsigned char* const end = p + 256 * round; p != end; p += 256) {
            std::uint64_t white[4];
            const __m256i w = GroupMasks(p, white);
            for (unsigned j = 0; j < 4; ++j)
                run = LaneEdges(white[j], run, j, s, t);
            // The last bytes of the words, but for the word that runs on
            // into the next chunk (bit 63 of the shifted mask is clear) and
            // the one at the first byte: w - 1 has the bits up to the first
            // white byte set.
            __m256i step = _mm256_andnot_si256(w, _mm256_srli_epi64(w, 1));
            step = _mm256_andnot_si256(_mm256_add_epi64(w, _mm256_set1_epi64x(-1)), step);
            c0 = _mm256_add_epi8(c0, ByteCounts(step));
            step = Next(step, w);
            c1 = _mm256_add_epi8(c1, ByteCounts(step));
            step = Next(step, w);
            c2 = _mm256_add_epi8(c2, HalfCounts(step));
            step = Next(step, w);
            c3 = _mm256_add_epi8(c3, HalfCounts(step));
            step = Next(step, w);
            c4 = _mm256_add_epi8(c4, HalfCounts(step));
            step = Next(step, w);
            // Bits 7 apart: only the byte 0x81 holds two, and the compare
            // gives -1 for it.
            c5 = _mm256_sub_epi8(_mm256_add_epi8(c5, Ones(step)), _mm256_cmpeq_epi8(step, both));
            step = Next(step, w);
            // A byte of Ones is 0 or 1, so the 16-bit shift moves no bit
            // into the next byte.
            c67 = _mm256_add_epi8(c67, Ones(step));
            step = Next(step, w);
            c67 = _mm256_add_epi8(c67, _mm256_slli_epi16(Ones(step), 4));
            step = Next(step, w);
            c89 = _mm256_add_epi8(c89, Ones(step));
            step = Next(step, w);
            c89 = _mm256_add_epi8(c89, _mm256_slli_epi16(Ones(step), 4));
            step = Next(step, w);
            c1011 = _mm256_add_epi8(c1011, Ones(step));
            step = Next(step, w);
            c1011 = _mm256_add_epi8(c1011, _mm256_slli_epi16(Ones(step), 4));
            step = Next(step, w);
            if (!_mm256_testz_si256(step, step))
                LongLanes(step, w, s);
        }
        const __m256i low = _mm256_set1_epi8(0x0F);
        const __m256i counts[kCounted] = {c0, c1, c2, c3, c4, c5, _mm256_and_si256(c67, low),
            _mm256_and_si256(_mm256_srli_epi16(c67, 4), low), _mm256_and_si256(c89, low),
            _mm256_and_si256(_mm256_srli_epi16(c89, 4), low), _mm256_and_si256(c1011, low),
            _mm256_and_si256(_mm256_srli_epi16(c1011, 4), low)};
        for (unsigned n = 0; n < kCounted; ++n)
            totals[n] =
                _mm256_add_epi64(totals[n], _mm256_sad_epu8(counts[n], _mm256_setzero_si256()));
    }
    alignas(32) std::uint64_t lanes[4];
    for (unsigned n = 0; n < kCounted; ++n) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), totals[n]);
        at_least[n + 1] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    return run;
}

template <>
void LengthChunks<Avx2Bytes>(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LaneLengths<Avx2Bytes, 4, kCounted>(p, chunks, tally, LengthGroups);
}

} // namespace

LEXORIN_DEFINE_KERNEL(Avx2, Avx2Bytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

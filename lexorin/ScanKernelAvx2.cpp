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
    const std::uint64_t first = Starts(Avx2Bytes::White(p), state.open) &
        Avx2Bytes::AtLeast(p, state.least, state.flip);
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
        const __m256i found_low = _mm256_and_si256(low, _mm256_andnot_si256(White32(q), White32(q - 1)));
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
// chunks at a time instead. Starting from the word starts, each step keeps
// the bits whose byte is one further into a word than the step before
// (shift by one, and with the non-blanks), so that step n leaves one bit for
// each word of n bytes or more. Counting those bits gives how many words are
// at least n long, and the words of exactly n are the difference between n
// and n + 1.
//
// The counts are kept per byte and summed into 64-bit lanes once a round:
// from step kSparse on, the bits left are more than 7 apart, so no byte of
// them holds two and a minimum with 1 counts it; before that, a byte's bits
// are counted by looking up each half in a table of sixteen.
//
// A word that runs on into the next chunk is counted with the bytes it has
// in its own, and that count taken back by hand; it is tallied in full once
// it ends. The longer words, which are rare, are tallied one by one.
constexpr unsigned kCounted = 12;
constexpr unsigned kSparse = 7;
// A byte of a step's counter grows by at most 4 a group (the starts of
// four one-byte words), so 63 groups keep it below 256.
constexpr std::size_t kGroupsPerRound = 63;

// The bits of each byte of m, counted.
inline __m256i ByteCounts(__m256i m)
{
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1,
        2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i lows = _mm256_shuffle_epi8(table, _mm256_and_si256(m, low));
    const __m256i highs = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(m, 4), low));
    return _mm256_add_epi8(lows, highs);
}

// What a group needs to know that is not in its registers: the word that
// runs in, the tallies by hand, and how many words the registers saw that
// are longer than kCounted.
struct LengthState {
    std::uint64_t run;
    std::uint64_t longer;
    // across[n]: the words of n bytes tallied by hand, less the words
    // that ran on into the next chunk with n bytes in their own; 64 stands
    // for a word that starts a chunk with no white space.
    std::uint64_t across[65];
};

// The bookkeeping for one chunk whose white-space mask is `white`: the word
// that ends in it after running in, and the one that runs on out of it.
inline void CrossChunk(std::uint64_t white, LengthState& s, LengthTally& t)
{
    if (white == 0) {
        if (s.run == 0)
            --s.across[64]; // a word from its first byte: the registers saw 64
        s.run += 64;
        return;
    }
    if (s.run != 0) {
        const std::uint64_t size = s.run + Ctz(white);
        if (size < 64)
            ++s.across[size];
        else
            Tally(t, size);
    }
    s.run = Clz(white);
    --s.across[s.run];
}

// Counts the words of the four chunks at p (the lanes of `white` past
// `real` are blank padding) into `counts`.
inline void LengthGroup(const std::uint64_t (&white)[4], unsigned real, __m256i (&counts)[kCounted],
    LengthState& s, LengthTally& t)
{
    const __m256i w = _mm256_setr_epi64x(static_cast<long long>(white[0]),
        static_cast<long long>(white[1]), static_cast<long long>(white[2]),
        static_cast<long long>(white[3]));
    // Whether the byte before each chunk is white space: for the first, the
    // chunk before the group left no word open.
    const __m256i before = _mm256_blend_epi32(
        _mm256_srli_epi64(_mm256_permute4x64_epi64(w, _MM_SHUFFLE(2, 1, 0, 0)), 63),
        _mm256_castsi128_si256(_mm_cvtsi64_si128(s.run == 0)), 0x03);
    const __m256i word = _mm256_xor_si256(w, _mm256_set1_epi64x(-1));
    __m256i step = _mm256_andnot_si256(w, _mm256_or_si256(_mm256_slli_epi64(w, 1), before));
    const __m256i one = _mm256_set1_epi8(1);
    for (unsigned n = 0; n < kCounted; ++n) {
        counts[n] = _mm256_add_epi8(counts[n],
            n + 1 < kSparse ? ByteCounts(step) : _mm256_min_epu8(step, one));
        step = _mm256_and_si256(_mm256_slli_epi64(step, 1), word);
    }
    for (unsigned j = 0; j < real; ++j)
        CrossChunk(white[j], s, t);
    if (!_mm256_testz_si256(step, step)) {
        // Bit b of a lane: byte b is the (kCounted + 1)-th of a word, which
        // runs on for as many bytes as are not white from there.
        alignas(32) std::uint64_t longs[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(longs), step);
        for (unsigned j = 0; j < 4; ++j) {
            for (std::uint64_t bits = longs[j]; bits != 0; bits &= bits - 1) {
                // The byte is at least the 17th of the chunk, so a white bit
                // (or the end of the chunk) comes within 48 of it.
                ++s.across[kCounted + Ctz(~(~white[j] >> Ctz(bits)))];
                ++s.longer;
            }
        }
    }
}

template <>
void LengthChunks<Avx2Bytes>(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LengthTally t = tally;
    LengthState s = {};
    s.run = t.run;
    // totals[n]: the words of n + 1 bytes or more that the registers saw, in
    // four 64-bit lanes.
    __m256i totals[kCounted];
    for (__m256i& total : totals)
        total = _mm256_setzero_si256();
    std::size_t groups = (chunks + 3) / 4;
    while (groups != 0) {
        const std::size_t round = groups < kGroupsPerRound ? groups : kGroupsPerRound;
        groups -= round;
        __m256i counts[kCounted];
        for (__m256i& count : counts)
            count = _mm256_setzero_si256();
        for (std::size_t g = 0; g < round; ++g) {
            const unsigned real = chunks < 4 ? static_cast<unsigned>(chunks) : 4;
            std::uint64_t white[4];
            for (unsigned j = 0; j < 4; ++j)
                white[j] = j < real ? Avx2Bytes::White(p + 64 * j) : ~std::uint64_t(0);
            LengthGroup(white, real, counts, s, t);
            p += 64 * real;
            chunks -= real;
        }
        for (unsigned n = 0; n < kCounted; ++n)
            totals[n] = _mm256_add_epi64(totals[n], _mm256_sad_epu8(counts[n], _mm256_setzero_si256()));
    }
    // at_least[n]: the words the registers saw of n bytes or more.
    alignas(32) std::uint64_t lanes[4];
    std::uint64_t at_least[kCounted + 2];
    for (unsigned n = 0; n < kCounted; ++n) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), totals[n]);
        at_least[n + 1] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    at_least[kCounted + 1] = s.longer;
    // Every count here is of words in memory, fewer than its bytes, so the
    // sums fit (the differences wrap round to what they are); only the
    // caller's slot can be full.
    for (std::size_t size = 1; size < 64 && size <= t.limit; ++size) {
        std::uint64_t n = s.across[size];
        if (size <= kCounted)
            n += at_least[size] - at_least[size + 1];
        AddClamped(t.slots[size], n);
    }
    t.run = s.run;
    tally = t;
}

} // namespace

LEXORIN_DEFINE_KERNEL(Avx2, Avx2Bytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_X86

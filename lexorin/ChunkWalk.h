// Internal to Lexorin (not installed): the query walks that work on whole
// 64-byte chunks, straight from the white-space masks, without visiting the
// words one by one.
//
// Most queries need far less than every word. GetInfo's count is the number
// of word starts, a population count per chunk; a chunk can change the
// shortest or longest length only when a run of non-blanks in it is short or
// long enough, which a few shifts rule out for the whole chunk.
// WordsStartingWith needs only the bytes at word starts. SpellCheck and
// AcronymToWord pass over every chunk whose word starts all sort below the
// first byte they look for.
//
// The walks are templates over a `Bytes` type with three static functions,
// each of which reads the 64 bytes at p and gives one bit per byte:
//   White(p)                 the byte is white space in the classic sense
//   Equal(p, a, b)           the byte is a or b
//   AtLeast(p, least, flip)  the byte, a to z folded to A to Z and then
//                            XORed with flip, is `least` or more (unsigned)
// Each kernel file instantiates them with its own instruction set enabled
// (LEXORIN_DEFINE_KERNEL below), so that the whole walk, not only the masks,
// is compiled for it. Only kernel files include this header.
#ifndef LEXORIN_CHUNKWALK_H
#define LEXORIN_CHUNKWALK_H

#include "ScanKernel.h"

#include <cstddef>
#include <cstdint>
#if defined(__BMI__)
#include <immintrin.h>
#endif

namespace PX482 {
namespace detail {
// Private to each kernel file: every file that includes this header compiles
// it with its own instruction set, so no copy may be shared between files.
// A copy with external linkage would be one weak symbol, and the linker
// could keep the one built for AVX2 for the plain kernel too, which would
// then fault on a processor without it.
namespace {

// The Bytes type of an instruction set of 16-byte registers. Its type V has
// Load(p), the 16 bytes at p in a register, and the three tests on such a
// register, each giving 0xFF in the bytes that pass: White(v), Equal(v, va,
// vb) and AtLeast(v, vleast, vflip), the bytes they take given as registers
// of Splat(c); and Bits(a, b, c, d), which gathers four of their results
// into the bits of a 64-bit mask.
template <class V> struct Bytes16 {
    static std::uint64_t White(const unsigned char* p)
    {
        return V::Bits(V::White(V::Load(p)), V::White(V::Load(p + 16)), V::White(V::Load(p + 32)),
            V::White(V::Load(p + 48)));
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        const auto va = V::Splat(a);
        const auto vb = V::Splat(b);
        return V::Bits(V::Equal(V::Load(p), va, vb), V::Equal(V::Load(p + 16), va, vb),
            V::Equal(V::Load(p + 32), va, vb), V::Equal(V::Load(p + 48), va, vb));
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        const auto l = V::Splat(least);
        const auto f = V::Splat(flip);
        return V::Bits(V::AtLeast(V::Load(p), l, f), V::AtLeast(V::Load(p + 16), l, f),
            V::AtLeast(V::Load(p + 32), l, f), V::AtLeast(V::Load(p + 48), l, f));
    }
};

inline unsigned Popcount(std::uint64_t bits)
{
#if defined(__POPCNT__) || defined(__aarch64__)
    return static_cast<unsigned>(__builtin_popcountll(bits));
#else
    // Without the instruction the compiler would call a function of its
    // run-time library for each count; the same sum of bits in place.
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((bits * 0x0101010101010101ULL) >> 56);
#endif
}

// Trailing and leading zero bits; `bits` is not 0.
inline unsigned Ctz(std::uint64_t bits)
{
    return static_cast<unsigned>(__builtin_ctzll(bits));
}

inline unsigned Clz(std::uint64_t bits)
{
    return static_cast<unsigned>(__builtin_clzll(bits));
}

// The positions p where bits p to p + n - 1 of x are all set, for n from 1
// to 64: the runs of n or more, by doubling, in about 2 log2(n) steps.
inline std::uint64_t RunsOfAtLeast(std::uint64_t x, unsigned n)
{
    unsigned k = 1;
    while (2 * k <= n) {
        x &= x >> k;
        k *= 2;
    }
    return x & (x >> (n - k));
}

// The 16-bit lanes of x that are all ones, each marked by its top bit.
inline std::uint64_t FullLanes(std::uint64_t x)
{
    const std::uint64_t y = ~x;
    return (y - 0x0001000100010001ULL) & ~y & 0x8000800080008000ULL;
}

// Whether x may hold a run of n or more set bits, by a test cheaper than
// RunsOfAtLeast that never misses one: a run of 16 + s - 1 or more bits
// covers whole one of the 16-bit windows that start every s bits, and those
// are the lanes of x shifted down by 0, s, 2s and so on (with ones shifted
// in from the top, so that no window there is full for nothing). Below 19
// the windows would need too many shifts, and the exact test runs.
inline bool MayHoldRun(std::uint64_t x, unsigned n)
{
    if (n >= 31)
        return FullLanes(x) != 0;
    if (n >= 23)
        return (FullLanes(x) | FullLanes((x >> 8) | (~std::uint64_t(0) << 56))) != 0;
    if (n >= 19)
        return (FullLanes(x) | FullLanes((x >> 4) | (~std::uint64_t(0) << 60)) |
                   FullLanes((x >> 8) | (~std::uint64_t(0) << 56)) |
                   FullLanes((x >> 12) | (~std::uint64_t(0) << 52))) != 0;
    return RunsOfAtLeast(x, n) != 0;
}

// The top bit of each byte of x that is 0, the others clear.
inline std::uint64_t ZeroBytes(std::uint64_t x)
{
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x) & ~low7;
}

// What a chunk walk needs to know about the word that runs into a chunk:
// its start bit, for the word-start masks: the byte before the chunk was
// not white space.
inline std::uint64_t Starts(std::uint64_t white, std::uint64_t open)
{
    const std::uint64_t word = ~white;
    return word & ~((word << 1) | open);
}

inline void Measure(InfoTally& t, std::uint64_t size)
{
    t.shortest = size < t.shortest ? size : t.shortest;
    t.longest = size > t.longest ? size : t.longest;
}

// Visits the words of `inner`, a mask of words that each start and end
// inside the chunk, for their lengths.
inline void MeasureAll(std::uint64_t inner, InfoTally& t)
{
    while (inner != 0) {
        const unsigned start = Ctz(inner);
        const unsigned size = Ctz(~(inner >> start));
        Measure(t, size);
        inner &= ~(((std::uint64_t(1) << size) - 1) << start);
    }
}

// Everything but the count for one chunk of GetInfo's walk, looked at
// closely: the word that runs in, the words inside, the run left open.
inline void Examine(std::uint64_t white, InfoTally& t)
{
    const std::uint64_t open = t.run != 0;
    if (white == 0) {
        t.run += 64; // one word through the whole chunk
        return;
    }
    // The word that ran into the chunk ends at its first white byte.
    if (open != 0)
        Measure(t, t.run + Ctz(white));
    // The words that start and end in the chunk lie between that first
    // white byte (or the chunk's start) and the run of non-blanks at its
    // end, which stays open. None is longer than 63, so once the longest
    // is 63 or more and the shortest 1, no such word can change either.
    const unsigned tail = Clz(white);
    t.run = tail;
    // The cheap test looks at every run of the chunk, those that run in and
    // out of it too, so it lets a few chunks through for nothing.
    const unsigned longer = static_cast<unsigned>(t.longest + 1);
    if ((t.longest < 63 && MayHoldRun(~white, longer)) || t.shortest > 1) {
        const std::uint64_t head = open != 0 ? (white & (0 - white)) - 1 : 0;
        const std::uint64_t inner = ~white & ~head & (~std::uint64_t(0) >> tail);
        bool visit = t.longest < 63 && RunsOfAtLeast(inner, longer) != 0;
        if (!visit && t.shortest > 1) {
            // A word shorter than the shortest: a word start with no run of
            // `shortest` non-blanks from it.
            const std::uint64_t firsts = inner & ~(inner << 1);
            visit = t.shortest > 64
                ? inner != 0
                : (firsts & ~RunsOfAtLeast(inner, static_cast<unsigned>(t.shortest))) != 0;
        }
        if (visit)
            MeasureAll(inner, t);
    }
}

template <class Bytes> void InfoChunks(const unsigned char* p, std::size_t chunks, InfoTally& tally)
{
    InfoTally t = tally;
    const unsigned char* const end = p + 64 * chunks;
    while (p != end) {
        std::uint64_t white = 0;
        if (t.shortest == 1 && t.longest >= 22 && t.run < 64 && t.run + 7 <= t.longest) {
            // The same with a cheaper test, once the longest is 22 or more.
            // A byte of the white-space mask that is 0 stands for eight
            // non-blanks in a row, from a multiple of 8. A word longer than
            // the longest has 23 bytes or more, and so two such bytes in a
            // row: in one chunk, or the last of one chunk and the first of
            // the next. A chunk with neither holds no word of 23 or more;
            // its first word (the one that runs in) has at most 15 bytes in
            // it, and at most 7 unless the chunk before ended in fewer than
            // 8, so it is not longer than the longest either, unless the
            // chunk before ended in a run of longest - 6 or more (`prev`
            // below `bound`). The masks of the chunk before are kept, not
            // the run: its top bit says whether a word runs in.
            const std::uint64_t bound = t.longest < 70 ? std::uint64_t(1) << (70 - t.longest) : 0;
            std::uint64_t prev = std::uint64_t(1) << (63 - t.run);
            std::uint64_t zeros_before = ZeroBytes(prev);
            std::uint64_t count = t.count;
            for (; p != end; p += 64) {
                white = Bytes::White(p);
                count += Popcount(~white & ((white << 1) | (prev >> 63)));
                const std::uint64_t zeros = ZeroBytes(white);
                if ((zeros & ((zeros << 8) | (zeros_before >> 56))) != 0 || prev < bound)
                    break;
                prev = white;
                zeros_before = zeros;
            }
            t.count = count;
            t.run = Clz(prev); // prev is not 0: a chunk without white space stops the loop
            if (p == end)
                break;
        } else if (t.shortest == 1) {
            // Once the shortest is 1, most chunks need only their count. A
            // word longer than the longest has at least `half` of its bytes
            // in one chunk, where MayHoldRun sees them, or it ran in from a
            // chunk that was looked at closely and left a run of `half` or
            // more open. In any other chunk, the word that runs in is at most
            // 2 (half - 1) long, and so is any other word: no longer than the
            // longest. (Past 64, the test asks for 64: such a word then runs
            // through a whole chunk.) The loop keeps to the chunks that need
            // no more, with its state in registers.
            const std::uint64_t half = (t.longest + 2) / 2;
            const unsigned test = static_cast<unsigned>(half < 64 ? half : 64);
            std::uint64_t count = t.count;
            std::uint64_t run = t.run;
            for (; p != end; p += 64) {
                white = Bytes::White(p);
                count += Popcount(Starts(white, run != 0));
                if (run >= half || MayHoldRun(~white, test))
                    break;
                run = Clz(white); // white is not 0: the test sees a chunk without it
            }
            t.count = count;
            t.run = run;
            if (p == end)
                break;
        } else {
            white = Bytes::White(p);
            t.count += Popcount(Starts(white, t.run != 0));
        }
        Examine(white, t);
        p += 64;
    }
    tally = t;
}

inline void Tally(LengthTally& t, std::uint64_t size)
{
    if (size <= t.limit)
        AddClamped(t.slots[size], 1);
}

// WordLengths' walk, word by word: every kernel's, but where a kernel file
// has one of its own for most chunks (ScanKernelAvx2.cpp, ScanKernelNeon.cpp).
template <class Bytes>
void LengthsOneByOne(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LengthTally t = tally;
    // The words that start and end in a chunk are shorter than 64 and are
    // counted here first, in four tables taken in turn: in a sorted
    // dictionary neighbours often have the same length, and one table would
    // make each count wait for the one before it to be stored.
    std::size_t counts[4][64] = {};
    unsigned turn = 0;
    for (std::size_t k = 0; k < chunks; ++k, p += 64) {
        const std::uint64_t white = Bytes::White(p);
        if (white == 0) {
            t.run += 64;
            continue;
        }
        const std::uint64_t open = t.run != 0;
        const std::uint64_t word = ~white;
        std::uint64_t starts = Starts(white, open);
        // The white bytes right after a non-blank: the ends of words.
        std::uint64_t ends = white & ((word << 1) | open);
        if (open != 0) {
            Tally(t, t.run + Ctz(white));
            ends &= ends - 1;
        }
        // Starts and ends now pair up in order; a start left over is the word
        // that runs on into the next chunk.
#if defined(__BMI__)
        // Where the processor counts the trailing zeros of 0 (as 64), the
        // first eight pairs, as many as a chunk of ordinary words holds, go
        // without a branch that depends on how many there are: past the
        // last one both counts are 64, and slot 0, which no word has, takes
        // the 1. The leftover start must go first, or it would pair with 64.
        starts &= ~((word >> 63) << (63 - Clz(starts | 1)));
        for (unsigned i = 0; i < 8; ++i) {
            ++counts[i % 4][_tzcnt_u64(ends) - _tzcnt_u64(starts)];
            starts &= starts - 1;
            ends &= ends - 1;
        }
#endif
        while (ends != 0) {
            ++counts[turn++ % 4][Ctz(ends) - Ctz(starts)];
            starts &= starts - 1;
            ends &= ends - 1;
        }
        t.run = Clz(white);
    }
    // The tables count words of the chunks in memory, fewer than their bytes,
    // so their sum fits; only the caller's slot can be full.
    for (std::size_t size = 1; size < 64 && size <= t.limit; ++size)
        AddClamped(
            t.slots[size], counts[0][size] + counts[1][size] + counts[2][size] + counts[3][size]);
    tally = t;
}

#if defined(__BMI__)
// The WordLengths walks of AVX2 and AVX-512 count the words of several
// chunks at once, one chunk to each 64-bit lane of a register, from their
// last bytes down; a lane sees only the words that lie wholly inside its
// chunk and do not touch its first byte, whose start would depend on the
// lane before. The others are tallied here instead, one a chunk, chunk by
// chunk in order: the word at a chunk's first byte, which ran in from the
// chunk before or starts there. A chunk costs a few scalar instructions this
// way, with a branch only for a word of 64 bytes or more.
//
// Each lane has a table of its own: in a sorted dictionary neighbours often
// have the same length, and one table would make each count wait for the
// one before it to be stored.
template <unsigned Lanes> struct LaneTally {
    // ended[j][n]: the words of n bytes that these tallies took in lane j;
    // ended[j][0] takes the chunks that start with white space after one
    // that ended in it.
    std::uint64_t ended[Lanes][64];
    // The registers' longer words, by length.
    std::uint64_t longs[64];
};

// The tallies of one chunk, in lane j, whose white-space mask is `white`;
// `run` is as LengthTally's, and the function gives back the next.
template <unsigned Lanes>
inline std::uint64_t LaneEdges(
    std::uint64_t white, std::uint64_t run, unsigned j, LaneTally<Lanes>& s, LengthTally& t)
{
    // The trailing zero count of 0 is 64, so that a chunk with no white
    // space takes the rare way too, with the words of 64 bytes or more.
    const std::uint64_t size = run + _tzcnt_u64(white);
    if (__builtin_expect(size > 63, 0)) {
        if (white == 0)
            return run + 64; // one word through the whole chunk
        Tally(t, size);
    } else {
        ++s.ended[j][size];
    }
    return Clz(white);
}

// The words that a lane counted as longer than `counted`, whose byte
// counted + 1 from their ends are the bits of `longs`, tallied one by one
// from the lane's white-space mask.
template <unsigned Lanes>
inline void LongWords(
    std::uint64_t longs, std::uint64_t white, unsigned counted, LaneTally<Lanes>& s)
{
    for (; longs != 0; longs &= longs - 1) {
        // The word runs back from the bit to the white byte before it, which
        // the lane has, as the word does not touch the chunk's first byte:
        // the highest white bit below the lowest bit of `longs`.
        const std::uint64_t before = white & (longs ^ (longs - 1));
        ++(s.longs + counted)[Ctz(longs) - (63 ^ Clz(before))];
    }
}

// A lane walk's frame: walk(p, groups, run, s, t, at_least) counts the
// words of the whole groups of Lanes chunks at p, gives back the run they
// leave, and sets at_least[n], for n from 1 to Counted, to the number of
// words of n bytes or more that its registers saw. The chunks after the last
// whole group go word by word.
template <class Bytes, unsigned Lanes, unsigned Counted, class Walk>
void LaneLengths(const unsigned char* p, std::size_t chunks, LengthTally& tally, Walk walk)
{
    LengthTally t = tally;
    LaneTally<Lanes> s = {};
    std::uint64_t at_least[Counted + 2];
    const std::size_t groups = chunks / Lanes;
    const std::uint64_t run = walk(p, groups, t.run, s, t, at_least);
    // The registers' longer words.
    at_least[Counted + 1] = 0;
    for (std::size_t size = Counted + 1; size < 64; ++size)
        at_least[Counted + 1] += s.longs[size];
    // Every count here is of words in memory, fewer than its bytes, so the
    // sums fit (the differences wrap round to what they are); only the
    // caller's slot can be full.
    for (std::size_t size = 1; size < 64 && size <= t.limit; ++size) {
        std::uint64_t n = s.longs[size];
        for (unsigned j = 0; j < Lanes; ++j)
            n += s.ended[j][size];
        if (size <= Counted)
            n += at_least[size] - at_least[size + 1];
        AddClamped(t.slots[size], n);
    }
    t.run = run;
    LengthsOneByOne<Bytes>(p + 64 * Lanes * groups, chunks % Lanes, t);
    tally = t;
}
#endif

template <class Bytes>
void LengthChunks(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LengthsOneByOne<Bytes>(p, chunks, tally);
}

template <class Bytes>
void FirstChunks(const unsigned char* p, std::size_t chunks, FirstTally& tally)
{
    FirstTally t = tally;
    for (std::size_t k = 0; k < chunks; ++k, p += 64) {
        const std::uint64_t white = Bytes::White(p);
        t.matches += Popcount(Starts(white, t.open) & Bytes::Equal(p, t.lower, t.upper));
        t.open = (~white) >> 63;
    }
    tally = t;
}

template <class Bytes>
std::size_t SkipChunks(const unsigned char* p, std::size_t chunks, SkipState& state)
{
    std::uint64_t open = state.open;
    for (std::size_t k = 0; k < chunks; ++k, p += 64) {
        const std::uint64_t white = Bytes::White(p);
        const std::uint64_t starts = Starts(white, open);
        open = (~white) >> 63;
        if (starts == 0)
            continue;
        const std::uint64_t found = starts & Bytes::AtLeast(p, state.least, state.flip);
        if (found != 0)
            return 64 * k + Ctz(found);
    }
    state.open = open;
    return 64 * chunks;
}

template <class Bytes>
void ScanMasks(const unsigned char* p, std::size_t chunks, std::uint64_t* masks)
{
    for (std::size_t k = 0; k < chunks; ++k, p += 64)
        masks[k] = Bytes::White(p);
}

} // namespace
} // namespace detail
} // namespace PX482

// One of a kernel's functions (ScanKernel.h declares them): the walk of
// that name for the kernel's Bytes type.
#define LEXORIN_KERNEL_WALK(Result, Walk, Name, BytesType, State)                                  \
    Result Walk##Name(const unsigned char* p, std::size_t chunks, State state)                     \
    {                                                                                              \
        return Walk<BytesType>(p, chunks, state);                                                  \
    }

// Defines a kernel's five functions from its Bytes type.
#define LEXORIN_DEFINE_KERNEL(Name, BytesType)                                                     \
    LEXORIN_KERNEL_WALK(void, ScanMasks, Name, BytesType, std::uint64_t*)                          \
    LEXORIN_KERNEL_WALK(void, InfoChunks, Name, BytesType, InfoTally&)                             \
    LEXORIN_KERNEL_WALK(void, LengthChunks, Name, BytesType, LengthTally&)                         \
    LEXORIN_KERNEL_WALK(void, FirstChunks, Name, BytesType, FirstTally&)                           \
    LEXORIN_KERNEL_WALK(std::size_t, SkipChunks, Name, BytesType, SkipState&)

#endif // LEXORIN_CHUNKWALK_H

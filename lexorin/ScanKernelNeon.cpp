// The NEON kernel for 64-bit ARM, where NEON is always there: sixteen bytes
// per instruction.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_NEON
#include <arm_neon.h>

namespace PX482 {
namespace detail {

namespace {

struct Neon {
    // NEON has no byte mask move: each byte keeps its own bit of a byte and
    // pairwise additions fold sixteen bytes into two, four times over.
    static std::uint64_t Bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d)
    {
        static const std::uint8_t kBits[16] = {
            1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
        const uint8x16_t bits = vld1q_u8(kBits);
        uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits)),
            vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits)));
        sum = vpaddq_u8(sum, sum);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
    }

    // 0xFF in each white-space byte: 9 to 13 are the bytes that land on 0 to
    // 4 when 9 is taken away (the others wrap round above), and the blank.
    static uint8x16_t White(uint8x16_t v)
    {
        const uint8x16_t controls = vcleq_u8(vsubq_u8(v, vdupq_n_u8(9)), vdupq_n_u8(4));
        return vorrq_u8(controls, vceqq_u8(v, vdupq_n_u8(32)));
    }

    // a to z lose 32 (they are the bytes whose distance from 'a' is at most
    // 25, unsigned), and the flipped byte is compared as it is.
    static uint8x16_t AtLeast(uint8x16_t v, uint8x16_t least, uint8x16_t flip)
    {
        const uint8x16_t lower = vcleq_u8(vsubq_u8(v, vdupq_n_u8('a')), vdupq_n_u8(25));
        const uint8x16_t folded = veorq_u8(vsubq_u8(v, vandq_u8(lower, vdupq_n_u8(32))), flip);
        return vcgeq_u8(folded, least);
    }

    static uint8x16_t Load(const unsigned char* p)
    {
        return vld1q_u8(p);
    }

    static uint8x16_t Equal(uint8x16_t v, uint8x16_t a, uint8x16_t b)
    {
        return vorrq_u8(vceqq_u8(v, a), vceqq_u8(v, b));
    }

    static uint8x16_t Splat(unsigned char c)
    {
        return vdupq_n_u8(c);
    }
};

using NeonBytes = Bytes16<Neon>;

// The white-space mask of a chunk in half the instructions of
// NeonBytes::White. Each sixteen bytes take two: a compare for the blank,
// then a look-up of \t to \r in a table of sixteen, which leaves the lanes
// of bytes from 16 up as the compare set them. (A table of 48 that took the blank
// too would need three registers in a row, which GCC 12 copies the table
// into anew for every look-up.) vld4q_u8 deals the bytes out in turn to four
// registers, so that byte 4 i + r lands in lane i of register r, and then
// in bit 4 i + r of the mask: the bits come out in the order of the bytes,
// with no movemask needed.
inline uint8x16_t WhiteLanes(uint8x16_t v, uint8x16_t controls)
{
    return vqtbx1q_u8(vceqq_u8(v, vdupq_n_u8(32)), controls, v);
}

inline std::uint64_t WhiteByTable(const unsigned char* p, uint8x16_t controls)
{
    const uint8x16x4_t v = vld4q_u8(p);
    const uint8x16_t w0 = WhiteLanes(v.val[0], controls);
    const uint8x16_t w1 = WhiteLanes(v.val[1], controls);
    const uint8x16_t w2 = WhiteLanes(v.val[2], controls);
    const uint8x16_t w3 = WhiteLanes(v.val[3], controls);
    // Bits 7 to 4 of each byte become w3, w2, w1 and w0, and bits 3 to 0
    // the same again; narrowing each 16-bit lane by 4 then packs the low
    // nibble of its first byte and the high nibble of its second into one.
    const uint8x16_t two = vsriq_n_u8(vsriq_n_u8(w3, w2, 1), vsriq_n_u8(w1, w0, 1), 2);
    const uint8x16_t both = vsriq_n_u8(two, two, 4);
    return vget_lane_u64(vreinterpret_u64_u8(vshrn_n_u16(vreinterpretq_u16_u8(both), 4)), 0);
}

// The lengths counted a chunk at a time: 1 to kCounted, in kCounted / 2
// registers. Each register costs every chunk four instructions, and a word
// tallied one by one about twelve; words of more than 14 bytes are a few in a
// hundred in a dictionary, so two lengths more would cost more than they save.
constexpr unsigned kCounted = 14;

// The counts of a register are kept in 16-bit lanes, each of which a chunk
// raises by 16 at most (the bits of two bytes); they are moved into 64-bit
// totals after this many chunks, before they can wrap round.
constexpr std::size_t kChunksPerRound = 4095;

// sums += the number of bits set in each half of `starts`, pairwise by byte.
inline uint16x8_t AddCounts(uint16x8_t sums, uint64x2_t starts)
{
    return vpadalq_u8(sums, vcntq_u8(vreinterpretq_u8_u64(starts)));
}

// WordLengths' walk has to sort every word by its length, and the generic
// one does that word by word, a counter store each. Here the words of up to
// kCounted bytes that start and end in a chunk are counted a chunk at a time:
// a word of n bytes or more is a word start with n non-blanks from it, so
// the starts at which the non-blank mask holds a run of 1, 2, ... kCounted
// bytes are counted, two lengths to a register, and the words of exactly n
// are the difference between the counts for n and n + 1. The words that run
// across a chunk edge, and the longer ones, which are rare, are tallied one
// by one. LEXORIN_DEFINE_KERNEL below makes LengthChunksNeon of this
// specialization; the other walks stay the generic ones.
template <>
void LengthChunks<NeonBytes>(const unsigned char* p, std::size_t chunks, LengthTally& tally)
{
    LengthTally t = tally;
    std::uint64_t run = t.run;
    static const std::uint8_t kControls[16] = {
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
    const uint8x16_t controls = vld1q_u8(kControls);
    static const std::int64_t kShifts[2] = {-1, -2};
    const int64x2_t shifts = vld1q_s64(kShifts);
    // Lane 0 of totals[j] counts the words of 2 j + 1 bytes or more that the
    // registers saw, lane 1 those of 2 j + 2 or more.
    uint64x2_t totals[kCounted / 2];
    for (uint64x2_t& total : totals)
        total = vdupq_n_u64(0);
    // The words tallied one by one that are shorter than 64, by length: the
    // ones that ran into a chunk, and the ones inside it longer than
    // kCounted, which `longer` counts too.
    std::uint64_t across[64] = {};
    std::uint64_t longer = 0;
    while (chunks != 0) {
        const std::size_t round = chunks < kChunksPerRound ? chunks : kChunksPerRound;
        chunks -= round;
        // Named one by one, not an array, so that GCC keeps them in registers.
        uint16x8_t sums0 = vdupq_n_u16(0), sums1 = sums0, sums2 = sums0, sums3 = sums0;
        uint16x8_t sums4 = sums0, sums5 = sums0, sums6 = sums0;
        for (const unsigned char* const end = p + 64 * round; p != end; p += 64) {
            const std::uint64_t white = WhiteByTable(p, controls);
            if (white == 0) {
                run += 64; // one word through the whole chunk
                continue;
            }
            const std::uint64_t word = ~white;
            std::uint64_t starts = word & ~(word << 1);
            // The word that ran into the chunk ends at its first white byte,
            // and does not start at the chunk's first.
            if (run != 0) {
                starts &= ~std::uint64_t(1);
                const std::uint64_t size = run + Ctz(white);
                if (size < 64)
                    ++across[size];
                else
                    Tally(t, size);
            }
            // The word that runs on into the next chunk is measured there.
            const unsigned tail = Clz(white);
            starts &= ~std::uint64_t(0) >> tail;
            run = tail;

            // Lanes 0 and 1 of c, at step j: the starts with 2 j + 1 and
            // 2 j + 2 non-blanks from them. A start with n has n + 2 when a
            // pair of non-blanks begins n bytes past it, so the next step
            // keeps the starts of lane 0 where `pairs` >> (2 j + 1) is set
            // and those of lane 1 where `pairs` >> (2 j + 2) is: q >> 2 j,
            // for q = {pairs >> 1, pairs >> 2}.
            const std::uint64_t pairs = word & (word >> 1);
            uint64x2_t c = vcombine_u64(vcreate_u64(starts), vcreate_u64(starts & pairs));
            const uint64x2_t q = vshlq_u64(vdupq_n_u64(pairs), shifts);
            sums0 = AddCounts(sums0, c);
            c = vandq_u64(c, q);
            sums1 = AddCounts(sums1, c);
            c = vandq_u64(c, vshrq_n_u64(q, 2));
            sums2 = AddCounts(sums2, c);
            c = vandq_u64(c, vshrq_n_u64(q, 4));
            sums3 = AddCounts(sums3, c);
            c = vandq_u64(c, vshrq_n_u64(q, 6));
            sums4 = AddCounts(sums4, c);
            c = vandq_u64(c, vshrq_n_u64(q, 8));
            sums5 = AddCounts(sums5, c);
            c = vandq_u64(c, vshrq_n_u64(q, 10));
            sums6 = AddCounts(sums6, c);
            // Lane 0 of the step after the last: the starts of longer words.
            std::uint64_t long_starts = vgetq_lane_u64(vandq_u64(c, vshrq_n_u64(q, 12)), 0);
            while (long_starts != 0) {
                ++across[Ctz(~(word >> Ctz(long_starts)))];
                ++longer;
                long_starts &= long_starts - 1;
            }
        }
        totals[0] = vpadalq_u32(totals[0], vpaddlq_u16(sums0));
        totals[1] = vpadalq_u32(totals[1], vpaddlq_u16(sums1));
        totals[2] = vpadalq_u32(totals[2], vpaddlq_u16(sums2));
        totals[3] = vpadalq_u32(totals[3], vpaddlq_u16(sums3));
        totals[4] = vpadalq_u32(totals[4], vpaddlq_u16(sums4));
        totals[5] = vpadalq_u32(totals[5], vpaddlq_u16(sums5));
        totals[6] = vpadalq_u32(totals[6], vpaddlq_u16(sums6));
    }
    // at_least[n]: the words counted in registers of n bytes or more.
    std::uint64_t at_least[kCounted + 2];
    for (unsigned j = 0; j < kCounted / 2; ++j)
        vst1q_u64(at_least + 2 * j + 1, totals[j]);
    at_least[kCounted + 1] = longer;
    // Every count here is of words in memory, fewer than its bytes, so the
    // sums fit; only the caller's slot can be full.
    for (std::size_t size = 1; size < 64 && size <= t.limit; ++size) {
        std::uint64_t n = across[size];
        if (size <= kCounted)
            n += at_least[size] - at_least[size + 1];
        AddClamped(t.slots[size], n);
    }
    t.run = run;
    tally = t;
}

} // namespace

LEXORIN_DEFINE_KERNEL(Neon, NeonBytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_NEON

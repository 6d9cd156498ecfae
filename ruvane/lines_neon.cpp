// The line scan with NEON, which every 64-bit ARM CPU has, so it needs no
// run-time check.  A chunk of 64 bytes comes in with one de-interleaving
// load: register k holds the bytes 4j + k.  That order lets four rounds of
// shift-and-insert and one narrowing shift fold the four registers into a
// 64-bit mask whose bit i is byte i, which NEON has no single instruction
// for.  TABs, NULs and line feeds are gathered in vector lanes and summed up
// only now and then.
#include "lines.h"

#if RUVANE_KERNELS_NEON

#include "lines_walk.h"

#include <arm_neon.h>

namespace {

// The mask of the bytes of a de-interleaved chunk whose top bit is set.  Each
// round of shift-and-insert puts the top bit of one more register below those
// already gathered, so that every byte of the final vector holds, in each
// nibble, the bits of bytes 4j..4j+3; the narrowing shift keeps one nibble of
// each byte.
inline uint8x8_t top_bits(const uint8x16x4_t& c)
{
    const uint8x16_t t0 = vsriq_n_u8(c.val[1], c.val[0], 1);
    const uint8x16_t t1 = vsriq_n_u8(c.val[3], c.val[2], 1);
    const uint8x16_t t2 = vsriq_n_u8(t1, t0, 2);
    const uint8x16_t t3 = vsriq_n_u8(t2, t2, 4);
    return vshrn_n_u16(vreinterpretq_u16_u8(t3), 4);
}

// What a table lookup makes of each byte: 0x80 for a line feed, 8 for a NUL,
// 1 for a TAB, 0 for anything else (the lookup gives 0 for every byte past the
// table).  One lookup a register serves the mask of line feeds, from the top
// bits, and the sum of the four registers serves both the TABs and the NULs:
// a lane of it takes four bytes a chunk, so its TABs stay in bits 0 to 2 and
// its NULs in bits 3 to 5, while line feeds only ever carry out of bit 7.
alignas(16) const unsigned char kClasses[16] = {8, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0x80};

// Sixteen byte lanes summed up.
inline uint64_t sum_lanes(uint8x16_t v)
{
    return vaddlvq_u8(v);
}

template <bool ShortLimit> bool scan(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    const uint8x16_t classes = vld1q_u8(kClasses);
    uint8x16_t nuls = vdupq_n_u8(0);
    uint8x16_t tabs = vdupq_n_u8(0);
    // The line feeds of each chunk, counted in 16-bit lanes; a mask's
    // population count goes into them at one instruction a chunk.
    uint16x4_t feeds = vdup_n_u16(0);
    Walk w = start_walk<ShortLimit>(limit);

    // The lines so far: those summed up and those still in the lanes.
    auto lines_so_far = [&]() {
        return w.c.lines + vaddv_u16(feeds);
    };

    // One chunk: its TABs and NULs into byte lanes, its line feeds.
    auto chunk = [&](const char* q) __attribute__((always_inline))
    {
        const uint8x16x4_t v = vld4q_u8(reinterpret_cast<const unsigned char*>(q));
        const uint8x16x4_t c = {{vqtbl1q_u8(classes, v.val[0]), vqtbl1q_u8(classes, v.val[1]),
            vqtbl1q_u8(classes, v.val[2]), vqtbl1q_u8(classes, v.val[3])}};
        const uint8x16_t sum = vaddq_u8(vaddq_u8(c.val[0], c.val[1]), vaddq_u8(c.val[2], c.val[3]));
        tabs = vaddq_u8(tabs, sum);
        nuls = vorrq_u8(nuls, sum);
        const uint8x8_t bits = top_bits(c);
        const uint64_t nl = vget_lane_u64(vreinterpret_u64_u8(bits), 0);
        // The line number is wanted only for a long line, and so worked out
        // only then.
        take_line_feeds<ShortLimit>(w, nl, limit, [&] { return lines_so_far() + 1; });
        if (!ShortLimit)
            feeds = vpadal_u8(feeds, vcnt_u8(bits));
    };
    // Byte lanes take four TABs a chunk in their low seven bits, so they are
    // summed up every 28 chunks, before those can overflow; the 16-bit lanes
    // of line feeds take 16 a chunk, and are summed up with them.  A block
    // with a NUL is refused whatever its counts, so the NULs that the sums
    // took in along with the TABs do not matter.
    auto sum_up = [&]() {
        w.c.tabs += sum_lanes(vandq_u8(tabs, vdupq_n_u8(0x7F)));
        tabs = vdupq_n_u8(0);
        w.c.lines += vaddv_u16(feeds);
        feeds = vdup_n_u16(0);
    };
    each_chunk<1, 4, 7>(p, n, chunk, sum_up);
    return finish_walk<ShortLimit>(w, vmaxvq_u8(vandq_u8(nuls, vdupq_n_u8(0x38))) != 0, out);
}

} // namespace

bool scan_lines_neon(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return by_limit<scan<true>, scan<false>>(p, n, limit, out);
}

#endif

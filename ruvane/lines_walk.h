// The 64-byte chunk walk that the vector line scan kernels share: the block
// loop, the padded tail, and what is done with each chunk's line feeds.
//
// Each kernel takes the block 64 bytes at a time and makes a bit mask of its
// line feeds.  With a limit of 63 or more, only the first line feed of a
// chunk can end a long line: every line that starts inside the chunk and
// ends in it is shorter than 64.  So each chunk costs one length test, a
// population count for its lines and the highest bit for the length of the
// line left open, however many lines it holds.  Smaller limits, which no one
// is likely to set, visit every line feed with a bit scan.
//
// The walk carries one number from chunk to chunk: the length of the line
// still open where the next chunk starts.  Nothing in it depends on where
// the chunk lies in the block, so the block loop hands a kernel nothing but
// the chunk's bytes.
//
// Everything here has internal linkage: each kernel's file is compiled for
// its own instruction set, and must not share out-of-line copies with a file
// built for another.
#ifndef RUVANE_LINES_WALK_H
#define RUVANE_LINES_WALK_H

#include "lines.h"

#include <cstring>

namespace {

// The state of a pass between chunks.  Until the end of the pass,
// c.longest holds the length a line must exceed to be the longest so far,
// which starts at the limit: one comparison then tells a new longest line,
// which is rare, and the count of long lines needs no branch at all.
struct Walk {
    uint64_t open; // the bytes of the line still open before the next chunk
    LineCounts c;
};

inline Walk start_walk(uint64_t limit)
{
    Walk w = {};
    w.c.longest = limit;
    return w;
}

// The counts of a finished pass, or false when the block held a NUL byte.
// They are copied one by one: a copy of the whole makes GCC keep the walk
// in memory, and so the open length and the line count, which every chunk
// changes, go through memory each round.
inline bool finish_walk(const Walk& w, bool nul, LineCounts* out)
{
    if (nul)
        return false;
    out->lines = w.c.lines;
    out->tabs = w.c.tabs;
    out->long_count = w.c.long_count;
    out->longest = w.c.long_count != 0 ? w.c.longest : 0;
    out->longest_line = w.c.longest_line;
    return true;
}

// Carries the open length over a chunk whose line feeds are nl: returns how
// far the open line reaches, up to the chunk's first line feed, or over all
// 64 bytes of a chunk without one, and leaves in open the length of the line
// still open after the chunk.
//
// Where the instructions that count zero bits give 64 for a chunk without
// a line feed, this is written in assembly: given the choice, the compilers
// turn the choice of the new open length into a branch on whether the chunk
// holds a line feed, which is as good as random in ordinary text, and a
// mispredicted branch costs more than the rest of the walk.  The assembly
// also spares the test for 0 (on x86-64 LZCNT tells that in the carry flag)
// and the zeroing of the counts' registers that GCC adds before each of
// them for old Intel processors, whose false dependency on that register
// would add a cycle or two here, well within what the rest of a chunk takes.
#if defined(__BMI__) && defined(__LZCNT__)
inline uint64_t carry_open(uint64_t& open, uint64_t nl)
{
    uint64_t reach, o = open;
    __asm__("tzcnt %[nl], %[reach]\n\t"
            "add %[open], %[reach]\n\t"
            "lzcnt %[nl], %[open]\n\t"
            "cmovc %[reach], %[open]"
            : [reach] "=&r"(reach), [open] "+r"(o)
            : [nl] "r"(nl)
            : "cc");
    open = o;
    return reach;
}
#elif defined(__aarch64__)
inline uint64_t carry_open(uint64_t& open, uint64_t nl)
{
    uint64_t reach, high, o = open;
    __asm__("rbit %[reach], %[nl]\n\t"
            "clz %[reach], %[reach]\n\t"
            "add %[reach], %[reach], %[open]\n\t"
            "clz %[high], %[nl]\n\t"
            "cmp %[nl], #0\n\t"
            "csel %[open], %[high], %[reach], ne"
            : [reach] "=&r"(reach), [high] "=&r"(high), [open] "+r"(o)
            : [nl] "r"(nl)
            : "cc");
    open = o;
    return reach;
}
#else
inline uint64_t carry_open(uint64_t& open, uint64_t nl)
{
    const uint64_t reach = open + (nl != 0 ? static_cast<unsigned>(__builtin_ctzll(nl)) : 64);
    open = nl != 0 ? static_cast<unsigned>(__builtin_clzll(nl)) : reach;
    return reach;
}
#endif

#if defined(__POPCNT__)
// The number of bits set in v, counted in place: for a count into another
// register GCC adds the same zeroing as before the counts of zeros.
inline uint64_t count_ones(uint64_t v)
{
    __asm__("popcnt %0, %0" : "+r"(v) : : "cc");
    return v;
}
#endif

// Takes the line feeds nl of one chunk.  With a short limit every line is
// measured and counted here.  With a limit of 63 or more only the line that
// the first line feed ends is, and the caller counts the chunk's lines
// (with the population count its CPU has, or in vector lanes); line_number()
// gives the number of that line, the first of the chunk, and is called only
// for a new longest line.
template <bool ShortLimit, class LineNumber>
inline __attribute__((always_inline)) void take_line_feeds(
    Walk& w, uint64_t nl, uint64_t limit, LineNumber line_number)
{
    if (!ShortLimit) {
        // The test against the limit takes the reach as it is: only a line
        // that is long by then, which is rare, branches, and only there
        // does a chunk without a line feed, which ends no line, need
        // telling apart: its reach is the new open length, which after a
        // line feed is below 64, and so below the reach.
        uint64_t reach = carry_open(w.open, nl);
        if (__builtin_expect(reach > limit, 0)) {
            // Left to itself, GCC tests for a line feed first, in every
            // chunk; an empty statement here keeps the two tests apart.
            __asm__("" : "+r"(reach));
            if (w.open != reach) {
                w.c.long_count++;
                if (reach > w.c.longest) {
                    w.c.longest = reach;
                    w.c.longest_line = line_number();
                }
            }
        }
        return;
    }
    // The open length wraps below zero after a line feed and comes back up
    // by the 64 bytes of the chunk: unsigned sums are exact modulo 2^64.
    while (nl != 0) {
        const uint64_t at = static_cast<unsigned>(__builtin_ctzll(nl));
        const uint64_t len = w.open + at;
        w.c.lines++;
        if (len > limit) {
            w.c.long_count++;
            if (len > w.c.longest) {
                w.c.longest = len;
                w.c.longest_line = w.c.lines;
            }
        }
        w.open = ~at;
        nl &= nl - 1;
    }
    w.open += 64;
}

// The block loop: step(q) for each Chunks * 64 bytes of [p, p + n), and
// sum_up() after each Period steps and at the end, so that a kernel can
// empty its narrow lanes before they overflow.  The last bytes, short of a
// whole step, are copied and padded with a byte that is neither a line
// feed, a TAB nor a NUL, so that no load reaches past the block; the padding
// only lengthens the line left open after the block's last line feed.
template <size_t Chunks, size_t Period, class Step, class SumUp>
inline __attribute__((always_inline)) void each_chunk(
    const char* p, size_t n, Step step, SumUp sum_up)
{
    const size_t span = Chunks * 64;
    static_assert((span & (span - 1)) == 0, "a step is a power of two bytes");
    const char* const whole = p + (n & ~(span - 1));
    while (p < whole) {
        const char* const stop =
            static_cast<size_t>(whole - p) > Period * span ? p + Period * span : whole;
        // Two steps a round, which halves what the loop itself costs.
#pragma GCC unroll 2
        for (; p < stop; p += span)
            step(p);
        sum_up();
    }
    if ((n & (span - 1)) != 0) {
        char padded[span];
        memset(padded, 'x', sizeof padded);
        memcpy(padded, p, n & (span - 1));
        step(static_cast<const char*>(padded));
        sum_up();
    }
}

} // namespace

#endif

// The 64-byte chunk walk that the vector line scan kernels share: the block
// loop, the padded tail, and what is done with each chunk's line feeds.
//
// Each kernel takes the block 64 bytes at a time and makes a bit mask of its
// line feeds.  With a limit of 63 or more, only the first line feed of a
// chunk can end a long line: every line that starts inside the chunk and
// ends in it is shorter than 64.  So each chunk costs a population count for
// its lines, the lowest bit for how far the open line reaches and the
// highest bit for the length of the line left open, however many lines it
// holds, and no branch but on a new longest line.  Smaller limits, which no
// one is likely to set, visit every line feed with a bit scan.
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

// The state of a pass between chunks.
//
// With a short limit, open is the length of the line still open, and until
// the end of the pass c.longest holds the length a line must exceed to be
// the longest so far, which starts at the limit.
//
// With a limit of 63 or more, lengths are kept less `over`, the length at
// which a line is long, modulo 2^64: open, and c.longest until the end of the
// pass.  A line then becomes long where adding a chunk's bytes to its open
// length carries, which counts it once, when it passes the limit, whether it
// ends in that chunk or not, with no test of its own; and as signed numbers
// the lengths still compare as they are, so a new longest line takes one
// comparison.
struct Walk {
    uint64_t open;
    uint64_t over;
    LineCounts c;
};

// Lines of a block are far shorter than this, and the lengths less it fit a
// signed number.
const uint64_t kNoLimit = uint64_t(1) << 62;

template <bool ShortLimit> inline Walk start_walk(uint64_t limit)
{
    Walk w = {};
    if (ShortLimit) {
        w.c.longest = limit;
        return w;
    }
    w.over = (limit < kNoLimit ? limit : kNoLimit) + 1;
    w.open = 0 - w.over;
    w.c.longest = 0 - uint64_t(1); // the limit, less over
    return w;
}

// The counts of a finished pass, or false when the block held a NUL byte.
// They are copied one by one: a copy of the whole makes GCC keep the walk
// in memory, and so the open length and the line count, which every chunk
// changes, go through memory each round.
template <bool ShortLimit> inline bool finish_walk(const Walk& w, bool nul, LineCounts* out)
{
    if (nul)
        return false;
    uint64_t long_count = w.c.long_count;
    uint64_t longest = w.c.longest;
    if (!ShortLimit) {
        // The block ends with a line feed: the line open after it is the
        // padding of the tail, which was counted if it got past the limit.
        if (static_cast<int64_t>(w.open) >= 0)
            long_count--;
        longest += w.over;
    }
    out->lines = w.c.lines;
    out->tabs = w.c.tabs;
    out->long_count = long_count;
    out->longest = long_count != 0 ? longest : 0;
    out->longest_line = w.c.longest_line;
    return true;
}

// Carries the open length, less `over` (Walk), over a chunk whose line feeds
// are nl, with back = -over: returns the length, less `over`, up to the
// chunk's first line feed, or over all 64 bytes of a chunk without one;
// leaves in open the length, less `over`, of the line still open after the
// chunk; and adds 1 to passed when the open line got past the limit here.
//
// Where the instructions that count zero bits give 64 for a chunk without
// a line feed, this is written in assembly: given the choice, the compilers
// turn the choice of the new open length into a branch on whether the chunk
// holds a line feed, which is as good as random in ordinary text, and a
// mispredicted branch costs more than the rest of the walk; nor do they use
// the carry.  On x86-64 it also spares the test for 0 (LZCNT tells that in
// the carry flag) and the zeroing of the counts' registers that GCC adds
// before each of them for old Intel processors, whose false dependency on
// that register would add a cycle or two here, well within what the rest of
// a chunk takes.
#if defined(__BMI__) && defined(__LZCNT__)
inline uint64_t carry_open(uint64_t& open, uint64_t& passed, uint64_t nl, uint64_t back)
{
    uint64_t reach, o = open, k = passed;
    // Every output is written before the last input is read (lzcnt writes
    // open before lea reads back; adc writes passed before lzcnt reads nl),
    // so each is early-clobber: no input may share its register, not even
    // back, which starts out equal to open in the first chunk.
    __asm__("tzcnt %[nl], %[reach]\n\t"          // writes CF (nl == 0, reach = 64)
            "add %[open], %[reach]\n\t"          // writes CF: the sum passed 2^64
            "adc $0, %[passed]\n\t"              // reads add's CF; writes flags
            "lzcnt %[nl], %[open]\n\t"           // writes CF (nl == 0)
            "lea (%[open],%[back]), %[open]\n\t" // flags left alone, for cmovc
            "cmovc %[reach], %[open]"            // reads lzcnt's CF; writes none
            : [reach] "=&r"(reach), [open] "+&r"(o), [passed] "+&r"(k)
            : [nl] "r"(nl), [back] "r"(back)
            : "cc");
    open = o;
    passed = k;
    return reach;
}

// Whether a is greater than b, as signed numbers.  In assembly too, with the
// flags as its result: from the plain comparison GCC makes copies of the
// longest length and of the open length, a few instructions a chunk.
inline bool beyond(uint64_t a, uint64_t b)
{
    bool greater;
    // cmp writes the flags; the output is read from them (SF != OF, ZF == 0).
    __asm__("cmp %[b], %[a]" : "=@ccg"(greater) : [a] "r"(a), [b] "r"(b));
    return greater;
}
#elif defined(__aarch64__)
inline uint64_t carry_open(uint64_t& open, uint64_t& passed, uint64_t nl, uint64_t back)
{
    uint64_t reach, high, o = open, k = passed;
    // As on x86-64, passed is written (cinc) before nl and back are last
    // read, so it is early-clobber; open is written last, by csel.
    __asm__("rbit %[reach], %[nl]\n\t"             // flags untouched
            "clz %[reach], %[reach]\n\t"           // flags untouched
            "adds %[reach], %[reach], %[open]\n\t" // writes C: the sum passed 2^64
            "cinc %[passed], %[passed], cs\n\t"    // reads adds' C; writes none
            "clz %[high], %[nl]\n\t"               // flags untouched
            "add %[high], %[high], %[back]\n\t"    // flags untouched (no s)
            "cmp %[nl], #0\n\t"                    // writes Z (nl == 0)
            "csel %[open], %[high], %[reach], ne"  // reads cmp's Z; writes none
            : [reach] "=&r"(reach), [high] "=&r"(high), [open] "+r"(o), [passed] "+&r"(k)
            : [nl] "r"(nl), [back] "r"(back)
            : "cc");
    open = o;
    passed = k;
    return reach;
}
#else
inline uint64_t carry_open(uint64_t& open, uint64_t& passed, uint64_t nl, uint64_t back)
{
    const uint64_t first = nl != 0 ? static_cast<unsigned>(__builtin_ctzll(nl)) : 64;
    const uint64_t reach = open + first;
    passed += reach < first;
    open = nl != 0 ? static_cast<unsigned>(__builtin_clzll(nl)) + back : reach;
    return reach;
}
#endif

#if !defined(__BMI__) || !defined(__LZCNT__)
inline bool beyond(uint64_t a, uint64_t b)
{
    return static_cast<int64_t>(a) > static_cast<int64_t>(b);
}
#endif

#if defined(__POPCNT__)
// The number of bits set in v, counted in place: for a count into another
// register GCC adds the same zeroing as before the counts of zeros.
inline uint64_t count_ones(uint64_t v)
{
    __asm__("popcnt %0, %0" : "+r"(v) : : "cc"); // writes ZF (v == 0), clears the rest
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
        const uint64_t reach = carry_open(w.open, w.c.long_count, nl, 0 - w.over);
        // A chunk without a line feed ends no line, but only a line longer
        // than the longest so far, which is rare, needs telling that.
        if (__builtin_expect(beyond(reach, w.c.longest), 0)) {
            // Left to itself, GCC tests for a line feed first, in every
            // chunk; an empty statement here keeps the two tests apart.
            uint64_t ends = nl;
            __asm__("" : "+r"(ends));
            if (ends != 0) {
                w.c.longest = reach;
                w.c.longest_line = line_number();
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

// The block loop: take(q) for each Unit * 64 bytes of [p, p + n), Round of
// them a turn of the loop, and sum_up() after each Period turns and at the
// end, so that a kernel can empty its narrow lanes before they overflow; the
// lanes take at most Round units between two sums.  The units after the last
// whole turn are taken one by one.  The last bytes, short of a whole unit,
// are copied and padded with a byte that is neither a line feed, a TAB nor a
// NUL, so that no load reaches past the block; the padding only lengthens
// the line left open after the block's last line feed.
template <size_t Unit, size_t Round, size_t Period, class Take, class SumUp>
inline __attribute__((always_inline)) void each_chunk(
    const char* p, size_t n, Take take, SumUp sum_up)
{
    const size_t unit = Unit * 64;
    const size_t turn = Round * unit;
    const char* const end = p + n;
    while (static_cast<size_t>(end - p) >= turn) {
        const size_t turns = static_cast<size_t>(end - p) / turn;
        const char* const stop = p + (turns < Period ? turns : Period) * turn;
        for (; p < stop; p += turn) {
#pragma GCC unroll 16
            for (size_t k = 0; k < Round; k++)
                take(p + k * unit);
        }
        sum_up();
    }
    for (; static_cast<size_t>(end - p) >= unit; p += unit)
        take(p);
    if (p != end) {
        char padded[unit];
        memset(padded, 'x', sizeof padded);
        memcpy(padded, p, static_cast<size_t>(end - p));
        take(static_cast<const char*>(padded));
    }
    sum_up();
}

} // namespace

#endif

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

#if defined(__BMI__) && defined(__LZCNT__)
#include <immintrin.h>
#endif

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
inline bool finish_walk(Walk& w, bool nul, LineCounts* out)
{
    if (nul)
        return false;
    if (w.c.long_count == 0)
        w.c.longest = 0;
    *out = w.c;
    return true;
}

// The number of zero bits below the lowest set bit of v and above its
// highest, both 64 when v is 0.  Where the CPU's instructions give 64 for 0
// they are used as they are: a test for 0 would turn into a branch on
// whether a chunk holds a line feed, which is as good as random in ordinary
// text, and a mispredicted branch costs more than the rest of the walk.
#if defined(__BMI__) && defined(__LZCNT__)
inline uint64_t low_zeros(uint64_t v)
{
    return _tzcnt_u64(v);
}
inline uint64_t high_zeros(uint64_t v)
{
    return _lzcnt_u64(v);
}
#elif defined(__aarch64__)
// In assembly, since the compiler's built-ins leave 0 undefined.
inline uint64_t high_zeros(uint64_t v)
{
    uint64_t r;
    __asm__("clz %0, %1" : "=r"(r) : "r"(v));
    return r;
}
inline uint64_t low_zeros(uint64_t v)
{
    uint64_t r;
    __asm__("rbit %0, %1" : "=r"(r) : "r"(v));
    return high_zeros(r);
}
#else
inline uint64_t low_zeros(uint64_t v)
{
    return v != 0 ? static_cast<unsigned>(__builtin_ctzll(v)) : 64;
}
inline uint64_t high_zeros(uint64_t v)
{
    return v != 0 ? static_cast<unsigned>(__builtin_clzll(v)) : 64;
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
        // A chunk without a line feed ends no line: its 64 bytes, which both
        // counts of zeros give for it, go to the open line.  That is a
        // conditional move, as long as nothing else tests nl: the length
        // measured is masked to 0 instead, or the compiler would branch on
        // whether the chunk holds a line feed.  Only a long line branches.
        const uint64_t first = low_zeros(nl);
        const uint64_t reach = w.open + first;
        const uint64_t ended = reach & ((first >> 6) - 1);
        w.open = nl != 0 ? high_zeros(nl) : reach;
        if (__builtin_expect(ended > limit, 0)) {
            w.c.long_count++;
            if (ended > w.c.longest) {
                w.c.longest = ended;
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

// The block loop: chunk(q) for each 64 bytes of [p, p + n), and sum_up()
// after each Period chunks and at the end, so that a kernel can empty its
// narrow lanes before they overflow.  The last bytes, short of a whole
// chunk, are copied and padded with a byte that is neither a line feed, a
// TAB nor a NUL, so that no load reaches past the block; the padding only
// lengthens the line left open after the block's last line feed.
template <size_t Period, class Chunk, class SumUp>
inline __attribute__((always_inline)) void each_chunk(
    const char* p, size_t n, Chunk chunk, SumUp sum_up)
{
    const char* const whole = p + (n & ~size_t(63));
    while (p < whole) {
        const char* const stop =
            static_cast<size_t>(whole - p) > Period * 64 ? p + Period * 64 : whole;
        // Two chunks a round, which halves what the loop itself costs.
#pragma GCC unroll 2
        for (; p < stop; p += 64)
            chunk(p);
        sum_up();
    }
    if ((n & 63) != 0) {
        char padded[64];
        memset(padded, 'x', sizeof padded);
        memcpy(padded, p, n & 63);
        chunk(static_cast<const char*>(padded));
        sum_up();
    }
}

} // namespace

#endif

// The 64-byte chunk walk that the vector line scan kernels share: the x86-64
// ones whole, the NEON one for its short limits and its pieces.
//
// Each kernel takes the block 64 bytes at a time and makes a bit mask of its
// line feeds.  With a limit of 63 or more, only the first line feed of a
// chunk can end a long line: every line that starts inside the chunk and
// ends in it is shorter than 64.  So each chunk costs one length test, a
// population count for its lines and the highest bit for the start of the
// next line, however many lines it holds.  Smaller limits, which no one is
// likely to set, visit every line feed with a bit scan.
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

// The state of a pass between chunks.
struct Walk {
    uint64_t start; // where the current line began
    LineCounts c;
};

// Counts one line of len bytes, the line-th of the block, against limit.
inline __attribute__((always_inline)) void measure(
    Walk& w, uint64_t len, uint64_t line, uint64_t limit)
{
    if (len > limit) {
        w.c.long_count++;
        if (len > w.c.longest) {
            w.c.longest = len;
            w.c.longest_line = line;
        }
    }
}

// The position of the lowest and of the highest set bit of v, which is not 0.
inline uint64_t low_bit(uint64_t v)
{
    return static_cast<unsigned>(__builtin_ctzll(v));
}
inline uint64_t high_bit(uint64_t v)
{
    return 63 - static_cast<unsigned>(__builtin_clzll(v));
}

// Takes the line feeds of the chunk at base.  popcount is passed in, so that
// each kernel uses what its CPU has; so is whether the limit is below 63, so
// that each kernel decides that once a block, not once a chunk.
template <int (*Popcount)(uint64_t), bool ShortLimit>
inline __attribute__((always_inline)) void take_line_feeds(
    Walk& w, uint64_t nl, uint64_t base, uint64_t limit)
{
#if defined(__BMI__) && defined(__LZCNT__)
    // Whether a chunk holds a line feed at all is as good as random in
    // ordinary text, and a mispredicted branch on it cost more than the rest
    // of the walk.  TZCNT and LZCNT are defined for 0 (they give 64), so a
    // chunk without one goes through the same instructions: its length is
    // masked to 0 and the start of the line is kept.  Only a long line
    // branches.
    if (!ShortLimit) {
        const uint64_t has = nl != 0;
        const uint64_t len = (base + _tzcnt_u64(nl) - w.start) & (0 - has);
        const uint64_t next = base + 64 - _lzcnt_u64(nl);
        if (__builtin_expect(len > limit, 0))
            measure(w, len, w.c.lines + 1, limit);
        w.c.lines += static_cast<uint64_t>(Popcount(nl));
        w.start = has ? next : w.start;
        return;
    }
#endif
    if (nl == 0)
        return;
    if (!ShortLimit) {
        measure(w, base + low_bit(nl) - w.start, w.c.lines + 1, limit);
        w.c.lines += static_cast<uint64_t>(Popcount(nl));
        w.start = base + 1 + high_bit(nl);
        return;
    }
    do {
        uint64_t pos = base + low_bit(nl);
        measure(w, pos - w.start, ++w.c.lines, limit);
        w.start = pos + 1;
        nl &= nl - 1;
    } while (nl != 0);
}

// The last bytes of a block, short of a whole chunk, copied into chunk and
// padded with a byte that is neither a line feed, a TAB nor a NUL, so that no
// load reaches past the block.
inline const char* pad_tail(char (&chunk)[64], const char* p, size_t n)
{
    memset(chunk, 'x', sizeof chunk);
    memcpy(chunk, p, n);
    return chunk;
}

} // namespace

#endif

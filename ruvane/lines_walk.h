// The 64-byte chunk walk that the x86-64 line scan kernels share.
//
// Each kernel takes the block 64 bytes at a time and makes a bit mask of its
// line feeds.  Most such chunks cannot end a long line: the line that runs
// into the chunk, even if it ended at the chunk's last byte, would still be
// within the limit, and every line that starts inside it is shorter than 64.
// For those the lines are only counted and the start of the next line taken
// from the highest bit.  Otherwise every line feed is visited with a bit scan.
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
struct Walk {
	uint64_t start;          // where the current line began
	LineCounts c;
};

// Takes the line feeds of the chunk at base.  popcount is passed in, so that
// each kernel uses what its CPU has.
template <int (*Popcount)(uint64_t)>
inline __attribute__((always_inline)) void take_line_feeds(Walk &w, uint64_t nl, uint64_t base,
                                                          uint64_t limit)
{
	if (nl == 0)
		return;
	if (limit >= 63 && base + 63 - w.start <= limit) {
		w.c.lines += static_cast<uint64_t>(Popcount(nl));
		w.start = base + 64 - static_cast<uint64_t>(__builtin_clzll(nl));
		return;
	}
	do {
		uint64_t pos = base + static_cast<uint64_t>(__builtin_ctzll(nl));
		uint64_t len = pos - w.start;
		w.c.lines++;
		if (len > limit) {
			w.c.long_count++;
			if (len > w.c.longest) {
				w.c.longest = len;
				w.c.longest_line = w.c.lines;
			}
		}
		w.start = pos + 1;
		nl &= nl - 1;
	} while (nl != 0);
}

// The last bytes of a block, short of a whole chunk, copied into chunk and
// padded with a byte that is neither a line feed, a TAB nor a NUL, so that no
// load reaches past the block.
inline const char *pad_tail(char (&chunk)[64], const char *p, size_t n)
{
	memset(chunk, 'x', sizeof chunk);
	memcpy(chunk, p, n);
	return chunk;
}

} // namespace

#endif

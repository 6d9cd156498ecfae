// The inner loop of ruvane's summaries: one pass over a block of whole lines
// that counts its lines and TABs and measures every line against the limit.
//
// The pass comes in a plain C++ version and, on x86-64, in SSE2 and AVX2
// versions; line_scanner() picks one once, by what the CPU offers (the
// TEXTKIT_PORTABLE build keeps to the plain one).  Every version gives the
// same results for every block.
#ifndef RUVANE_LINES_H
#define RUVANE_LINES_H

#include <cstddef>
#include <cstdint>

// What one block holds.  Line numbers count from 1 within the block.
struct LineCounts {
	uint64_t lines;
	uint64_t tabs;
	uint64_t long_count;     // lines longer than the limit
	uint64_t longest;        // the first longest of them, when there is one
	uint64_t longest_line;
};

// Scans [p, p + n), n > 0, which must end with a line feed.  Returns false,
// with *out undefined, when the block holds a NUL byte: a NUL cuts its line's
// text short, which the block walk does not model.  limit is never 0.
typedef bool (*LineScanner)(const char *p, size_t n, uint64_t limit, LineCounts *out);

// The scanners this build has; the names are for the tests.
struct LineScannerEntry {
	const char *name;
	LineScanner scan;
	bool usable;             // this CPU can run it
};
extern const LineScannerEntry kLineScanners[];
extern const size_t kLineScannerCount;

// The best usable scanner, chosen at the first call.
LineScanner line_scanner();

#endif

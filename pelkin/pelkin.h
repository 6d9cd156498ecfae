// pelkin: hexadecimal dump of files or standard input.
//
// What crosses source files: the per-input driver `dump`, the unused colour
// helper `RED`, the count of interrupted reads that the signal test reads,
// and the row builder that `dump` uses, exposed so that the
// tests and the fuzzer can check it against a plain reference formatter.
#ifndef PELKIN_PELKIN_H
#define PELKIN_PELKIN_H

#include <cstddef>
#include <cstdint>

// The widest row the program accepts. Wider values are refused on the
// command line, which keeps every buffer small and every size computation
// far from overflow.
constexpr int kMaxWidth = 65536;

// What `dump` reports back to the driver.
enum DumpResult {
    kDumpOk = 0,          // the input was dumped completely
    kDumpInputFailed = 1, // it could not be opened or read; go on with the next
    kDumpOutputFailed = 2 // standard output refused a write; stop everything
};

// Writes the dump of the file at `path` (standard input when `path` is null)
// to standard output, `width` bytes per row (0 to kMaxWidth), coloured with
// ANSI escapes when `color` is non-zero.
DumpResult dump(const char* path, int width, int color);

// How many reads of an input, in this process so far, a signal interrupted
// before they brought anything; each was made again, so nothing is lost.
// The program itself never asks: the count is there for the tests, which
// can prove with it that their signals reached a waiting read, and costs one
// increment on a path that only a signal takes.
unsigned long interrupted_reads();

// Writes the escape for bold white on red; returns what printf returned.
int RED();

// Upper bound on the bytes that one row of `width` takes, newline included,
// whatever the offset and colour.
std::size_t row_capacity(std::size_t width);

// Formats the rows of `n` bytes (n >= 1) that start at `offset`: full rows of
// `width`, the last one shorter when n is not a multiple of it. `out` must
// hold row_capacity(width) bytes for every row. Returns the bytes written;
// the bytes after them, up to the capacity, are scratch.  With n <= width
// that is exactly one row.
std::size_t format_block(char* out, const unsigned char* bytes, std::size_t n, std::size_t width,
    std::uint64_t offset, int color);

#endif

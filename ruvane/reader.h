// The line reader: reads one input once, through one buffer, and hands its
// lines on in whole-line blocks and, for a line longer than the buffer, in
// pieces.  It also reads a range of a seekable input again, for the report of
// such a line.
#ifndef RUVANE_READER_H
#define RUVANE_READER_H

#include <cstddef>
#include <cstdint>

#include <sys/types.h>

// The size of the read buffer.  The fuzzer builds with a tiny one, so that
// short inputs reach the paths of lines that outgrow it.
#ifndef RUVANE_READ_BUFFER
#define RUVANE_READ_BUFFER (size_t(256) << 10)
#endif
const size_t kReadBuffer = RUVANE_READ_BUFFER;

// Offsets into an input and into the spool's temporary file go to the system
// as off_t. The build asks for 64 bits everywhere; with a 32-bit off_t a file
// of 2 GiB or more would not even open.
static_assert(sizeof(off_t) >= 8, "ruvane needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

// The input being read.
struct Input {
    int fd;
    bool seekable; // a regular file: any range of it can be read again
    off_t base;    // where reading started
    uint64_t size; // a regular file's size when it was opened, else 0
};

// Where the lines go; ctx is the receiver's own.  Offsets count from the
// input's base.
struct LineSink {
    void* ctx;
    // [p, p + n), n > 0, holds whole lines, each ended by its line feed.
    void (*block)(void* ctx, char* p, size_t n);
    // [p, p + n), n > 0, is the input's last line, without a line feed;
    // p[n] may be overwritten.
    void (*tail)(void* ctx, char* p, size_t n);
    // [p, p + n), n > 0, is the next part, at offset at, of a line that
    // did not fit in the buffer; piece_end follows the line's last part.
    // Every part but the last is kReadBuffer bytes long.
    // piece_end returns 0, or -1 to stop the read as failed.
    void (*piece)(void* ctx, const char* p, size_t n, uint64_t at);
    int (*piece_end)(void* ctx);
};

// Reads the input to its end.  Returns 0, or -1 when a read or piece_end
// fails.
int read_lines(const Input& in, const LineSink& sink);

// Reads n bytes at off, retrying short reads.  Returns 0, or -1 when the
// read fails or the file has become shorter.
int pread_all(int fd, char* dst, size_t n, uint64_t off);

// Reports that memory ran out for buffer, named as "a line buffer", and ends
// the run with status 5.
[[noreturn]] void out_of_memory(const char* buffer);

#endif

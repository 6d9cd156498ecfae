// The spool: a stream of bytes that grows at its end and is read back later,
// kept in memory up to a small amount and past that in a temporary file, so
// that keeping many reports, or one huge line, needs no more memory.  When no
// temporary file can be had, it stays in memory.
#ifndef RUVANE_SPOOL_H
#define RUVANE_SPOOL_H

#include <cstddef>
#include <cstdint>

uint64_t spool_size();

// Appends [p, p + n).  Ends the run with status 5 when memory runs out.
void spool_put(const void* p, size_t n);

// Overwrites n bytes at off, all of them already in the stream.  Returns 0,
// or -1 when the temporary file cannot be written.
int spool_patch(uint64_t off, const void* p, size_t n);

// Copies n bytes at off to dst, or writes them to standard output.  Each
// returns 0, or -1 when the temporary file cannot be read.
int spool_get(uint64_t off, void* dst, size_t n);
int spool_out(uint64_t off, uint64_t n);

// Forgets everything from off on.
void spool_truncate(uint64_t off);

#endif

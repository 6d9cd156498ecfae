// Standard output for ruvane: every byte the program prints goes through
// this one buffer.
#ifndef RUVANE_WRITER_H
#define RUVANE_WRITER_H

#include <cstddef>
#include <cstdint>

// A failed write ends the run at once with status 4, so nothing is reported
// as success after output was lost (but see outfail_later).
void outbytes(const char* p, size_t n);
void outstr(const char* s);

// v in decimal, right-aligned in at least width places.
void outnum(uint64_t v, int width);

// Writes n bytes to fd, carrying on after interruptions by a signal.
// Returns 0, or -1 when they cannot all be written.
int write_all(int fd, const char* p, size_t n);

// Grows the buffer of the pipe fd, if it is one, to 1 MiB where the system
// allows it.  A failure changes nothing but the speed.
void widen_pipe(int fd);

// Writes out what is buffered.  Returns 0, or -1 when that failed.
int outflush();

// While failures wait, a failed write does not end the run: what follows is dropped,
// and outexit raises the status to 4.  The command line is read so, since
// its status (5 for a bad option, 0 for -h even after one) is only known at
// its end.
void outfail_later(bool later);

// Flushes and ends the program with status.  When output has failed, a
// status below 4 becomes 4; 5 stays.
[[noreturn]] void outexit(int status);

#endif

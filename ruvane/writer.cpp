// The output buffer.  Reports go out in large blocks, except to a terminal,
// where each shows as soon as its line is complete.  Writes interrupted by a
// signal are carried on, so only a real failure ends the run.
#include "writer.h"

#include "retry.h"

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

char gOut[1 << 16];
size_t gOutLen;
int gToTerminal = -1; // found out at the first write
bool gFailLater;      // a failed write waits for outexit
bool gLost;           // a write failed

void outfailed()
{
    gLost = true;
    gOutLen = 0;
    if (!gFailLater)
        exit(4);
}

} // namespace

int write_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t put = retry_interrupted([&] { return write(fd, p, n); });
        if (put <= 0)
            return -1;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return 0;
}

// Through a pipe of the usual 64 KiB, the process at the other end is woken
// for every few reads or writes; with 1 MiB, `cat big | ruvane -a /dev/stdin`
// ran in 0.65x to 0.8x the time.  F_SETPIPE_SZ is Linux's; elsewhere pipes
// stay as they are.
void widen_pipe(int fd)
{
#if defined(F_SETPIPE_SZ) && !TEXTKIT_POSIX_ONLY
    const int want = 1 << 20;
    int have = fcntl(fd, F_GETPIPE_SZ);
    if (have >= 0 && have < want)
        fcntl(fd, F_SETPIPE_SZ, want);
#else
    (void)fd;
#endif
}

int outflush()
{
    size_t n = gOutLen;
    gOutLen = 0;
    return write_all(STDOUT_FILENO, gOut, n);
}

void outbytes(const char* p, size_t n)
{
    if (gToTerminal < 0) {
        gToTerminal = isatty(STDOUT_FILENO);
        if (!gToTerminal)
            widen_pipe(STDOUT_FILENO);
    }
    if (gLost)
        return;
    if (n > sizeof gOut - gOutLen) {
        if (outflush() != 0) {
            outfailed();
            return;
        }
        // What would fill the buffer on its own goes out directly.
        if (n >= sizeof gOut) {
            if (write_all(STDOUT_FILENO, p, n) != 0)
                outfailed();
            return;
        }
    }
    memcpy(gOut + gOutLen, p, n);
    gOutLen += n;
    if (gToTerminal && memchr(p, '\n', n) != nullptr && outflush() != 0)
        outfailed();
}

void outstr(const char* s)
{
    outbytes(s, strlen(s));
}

void outnum(uint64_t v, int width)
{
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;

    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (end - p < width)
        *--p = ' ';
    outbytes(p, static_cast<size_t>(end - p));
}

void outfail_later(bool later)
{
    gFailLater = later;
    if (!later && gLost)
        exit(4);
}

void outexit(int status)
{
    if ((gLost || outflush() != 0) && status < 4)
        status = 4;
    exit(status);
}

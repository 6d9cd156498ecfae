// The stream is the temporary file's first gFiled bytes followed by the
// gMemLen bytes in memory.  Memory takes the bytes until kMemory of them are
// there, then they all move to the file, and so on; a window of the file is
// kept for reading back, a large block at a time.
#include "spool.h"

#include "reader.h"
#include "retry.h"
#include "writer.h"

#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t kMemory = size_t(256) << 10;
char* gMem;
size_t gMemLen;
size_t gMemCap;
int gFile = -1;
uint64_t gFiled;
bool gNoFile; // the temporary file failed once; memory only

char gWindow[1 << 18];
uint64_t gWinOff;
uint64_t gWinLen; // 0: the window holds nothing

int pwrite_all(int fd, const char* p, size_t n, uint64_t off)
{
    while (n > 0) {
        ssize_t put = retry_interrupted([&] { return pwrite(fd, p, n, static_cast<off_t>(off)); });
        if (put <= 0)
            return -1;
        p += put;
        n -= static_cast<size_t>(put);
        off += static_cast<uint64_t>(put);
    }
    return 0;
}

// A new temporary file in dir that has no name: nothing is left behind,
// however the run ends.  Returns -1 when none can be made there.
int unnamed_file(const char* dir)
{
    if (dir == nullptr || dir[0] != '/')
        return -1;
    int fd;
#if defined(O_TMPFILE) && !TEXTKIT_POSIX_ONLY
    fd = retry_interrupted([&] { return open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); });
    if (fd >= 0)
        return fd;
#endif
    // Where the system cannot make a file without a name, the name goes
    // at once.
    size_t n = strlen(dir);
    const char leaf[] = "/ruvane.XXXXXX";
    char* path = static_cast<char*>(malloc(n + sizeof leaf));
    if (path == nullptr)
        return -1;
    memcpy(path, dir, n);
    memcpy(path + n, leaf, sizeof leaf);
    fd = mkstemp(path);
    if (fd >= 0) {
        unlink(path);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    free(path);
    return fd;
}

// The temporary file goes where the user keeps scratch files, $TMPDIR, as
// every program that spills does; /tmp when that is not set or no file can
// be made there.  Only an absolute folder is taken, so that where the bytes
// go does not hang on the working directory.
int temporary_file()
{
    int fd = unnamed_file(getenv("TMPDIR"));
    return fd >= 0 ? fd : unnamed_file("/tmp");
}

// Moves the bytes in memory to the file.  A failure leaves them in memory,
// and memory alone takes the rest of the run.
void spill()
{
    if (gFile < 0) {
        gFile = temporary_file();
        if (gFile < 0) {
            gNoFile = true;
            return;
        }
    }
    if (pwrite_all(gFile, gMem, gMemLen, gFiled) != 0) {
        gNoFile = true;
        return;
    }
    gFiled += gMemLen;
    gMemLen = 0;
}

} // namespace

uint64_t spool_size()
{
    return gFiled + gMemLen;
}

void spool_put(const void* src, size_t n)
{
    const char* p = static_cast<const char*>(src);
    while (n > 0) {
        if (gMemLen == gMemCap) {
            if (gMemLen >= kMemory && !gNoFile)
                spill();
            if (gMemLen == gMemCap) {
                size_t cap = gMemCap == 0 ? size_t(1) << 12 : gMemCap * 2;
                char* b = static_cast<char*>(realloc(gMem, cap));
                if (b == nullptr || cap < gMemCap)
                    out_of_memory("a spool buffer");
                gMem = b;
                gMemCap = cap;
            }
        }
        size_t k = gMemCap - gMemLen < n ? gMemCap - gMemLen : n;
        memcpy(gMem + gMemLen, p, k);
        gMemLen += k;
        p += k;
        n -= k;
    }
}

int spool_patch(uint64_t off, const void* src, size_t n)
{
    const char* p = static_cast<const char*>(src);
    gWinLen = 0;
    if (off < gFiled) {
        size_t k = gFiled - off < n ? static_cast<size_t>(gFiled - off) : n;
        if (pwrite_all(gFile, p, k, off) != 0)
            return -1;
        p += k;
        off += k;
        n -= k;
    }
    if (n > 0)
        memcpy(gMem + (off - gFiled), p, n);
    return 0;
}

namespace {

// Points *src at the bytes of the stream from off on, as many as lie together
// in memory or in the window, and returns how many, n at most.  Returns 0
// when the file cannot be read.
uint64_t view(uint64_t off, uint64_t n, const char** src)
{
    uint64_t k;
    if (off < gFiled) {
        if (off < gWinOff || off >= gWinOff + gWinLen) {
            uint64_t want = gFiled - off < sizeof gWindow ? gFiled - off : sizeof gWindow;
            gWinLen = 0;
            if (pread_all(gFile, gWindow, static_cast<size_t>(want), off) != 0)
                return 0;
            gWinOff = off;
            gWinLen = want;
        }
        *src = gWindow + (off - gWinOff);
        k = gWinOff + gWinLen - off;
    } else {
        *src = gMem + (off - gFiled);
        k = gFiled + gMemLen - off;
    }
    return k < n ? k : n;
}

} // namespace

int spool_get(uint64_t off, void* dst, size_t n)
{
    char* d = static_cast<char*>(dst);
    while (n > 0) {
        const char* src;
        uint64_t k = view(off, n, &src);
        if (k == 0)
            return -1;
        memcpy(d, src, static_cast<size_t>(k));
        d += k;
        off += k;
        n -= static_cast<size_t>(k);
    }
    return 0;
}

int spool_out(uint64_t off, uint64_t n)
{
    while (n > 0) {
        const char* src;
        uint64_t k = view(off, n, &src);
        if (k == 0)
            return -1;
        outbytes(src, static_cast<size_t>(k));
        off += k;
        n -= k;
    }
    return 0;
}

void spool_truncate(uint64_t off)
{
    gWinLen = 0;
    if (off >= gFiled) {
        gMemLen = static_cast<size_t>(off - gFiled);
        return;
    }
    // The file's bytes past off are read no more, whether or not the
    // truncation works.
    if (ftruncate(gFile, static_cast<off_t>(off)) != 0) {
    }
    gFiled = off;
    gMemLen = 0;
}

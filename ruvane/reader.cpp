// One buffer lives for the whole run.  Whole lines are handed on straight
// from it; the tail of a line that a read cut in two moves out of the way of
// the next read and waits for it.  A line that reaches the size of a read is
// handed on piece by piece, so the buffer never grows, whatever the input.
#include "reader.h"

#include "retry.h"
#include "writer.h"

#include <cstdlib>
#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const size_t kCap = kReadBuffer;
char* gBuf; // two reads' worth, and a spare byte for the tail's terminator

#if defined(MADV_HUGEPAGE) && !TEXTKIT_POSIX_ONLY
// A large file is read through a buffer in one huge page where the system
// gives one: each read then copies into memory that the processor reaches
// through one address translation instead of 128, and so does the scan
// after it, which made whole runs over large files about 4 % faster.  A
// small file keeps the ordinary buffer, since clearing a huge page takes
// longer than reading such a file.
const size_t kHugePage = size_t(2) << 20;
const uint64_t kHugeFrom = uint64_t(8) << 20;
static_assert(2 * kCap + 1 <= kHugePage, "the buffer fits in the page");
bool gHuge;

// Moves to the huge-page buffer, between two inputs, when no bytes wait in
// the old one.  Where it cannot be had, the buffer stays as it is.
void use_huge_buffer()
{
    void* p = nullptr;
    if (posix_memalign(&p, kHugePage, kHugePage) != 0)
        return;
    // Refused, the advice leaves ordinary pages: slower, but the same bytes.
    madvise(p, kHugePage, MADV_HUGEPAGE);
    free(gBuf);
    gBuf = static_cast<char*>(p);
    gHuge = true;
}
#endif

// The last line feed in [from, to), or null.  In ordinary text it stands a
// few bytes from the end; in a line longer than the buffer there is none,
// and the whole read has to be searched, so that search must run at the
// speed of the library's memchr, not a byte at a time.
const char* last_lf(const char* from, const char* to)
{
#if defined(__GLIBC__) && !TEXTKIT_POSIX_ONLY
    return static_cast<const char*>(memrchr(from, '\n', static_cast<size_t>(to - from)));
#else
    const char* near = to - from > 256 ? to - 256 : from;
    for (const char* q = to; q > near;)
        if (*--q == '\n')
            return q;
    const char* last = nullptr;
    for (const char* q = from; q < near; q++) {
        q = static_cast<const char*>(memchr(q, '\n', static_cast<size_t>(near - q)));
        if (q == nullptr)
            break;
        last = q;
    }
    return last;
#endif
}

} // namespace

void out_of_memory(const char* buffer)
{
    outstr("Failed to malloc ");
    outstr(buffer);
    outstr(".\n");
    outexit(5);
}

int read_lines(const Input& in, const LineSink& sink)
{
    if (gBuf == nullptr) {
        gBuf = static_cast<char*>(malloc(2 * kCap + 1));
        if (gBuf == nullptr)
            out_of_memory("a line buffer");
    }
#if defined(MADV_HUGEPAGE) && !TEXTKIT_POSIX_ONLY
    if (!gHuge && in.size >= kHugeFrom)
        use_huge_buffer();
#endif
    // Every read fills the second half of the buffer, whole, so that the
    // copy out of the system always starts at the same aligned place; the
    // bytes carried over from the read before, the start of a line that it
    // cut in two, wait just in front of it, in the first half.
    char* const area = gBuf + kCap;
    size_t carried = 0; // bytes carried over, none of them a line feed
    uint64_t front = 0; // where the carried bytes stand in the input
    bool piece = false; // a line that outgrew the buffer is open

    for (;;) {
        ssize_t got = retry_interrupted([&] { return read(in.fd, area, kCap); });
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        char* start = area - carried;
        char* end = area + got;
        const char* lf = last_lf(area, end);
        if (lf == nullptr) {
            // No line ends here.  A line that has reached the size of
            // the buffer goes on in parts of exactly that size.
            size_t total = carried + static_cast<size_t>(got);
            if (total >= kCap) {
                sink.piece(sink.ctx, start, kCap, front);
                piece = true;
                front += kCap;
                start += kCap;
                total -= kCap;
            }
            memmove(area - total, start, total);
            carried = total;
            continue;
        }
        char* p = start;
        char* after = const_cast<char*>(lf) + 1;
        if (piece) {
            char* e = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(after - p)));
            if (e != p)
                sink.piece(sink.ctx, p, static_cast<size_t>(e - p), front);
            piece = false;
            if (sink.piece_end(sink.ctx) != 0)
                return -1;
            p = e + 1;
        }
        // The line feed that ends an open piece may be the last byte read.
        if (p != after)
            sink.block(sink.ctx, p, static_cast<size_t>(after - p));
        front += static_cast<uint64_t>(after - start);
        carried = static_cast<size_t>(end - after);
        memmove(area - carried, after, carried);
    }
    char* start = area - carried;
    if (piece) {
        if (carried != 0)
            sink.piece(sink.ctx, start, carried, front);
        return sink.piece_end(sink.ctx);
    }
    if (carried != 0)
        sink.tail(sink.ctx, start, carried);
    return 0;
}

int pread_all(int fd, char* dst, size_t n, uint64_t off)
{
    while (n > 0) {
        ssize_t got = retry_interrupted([&] { return pread(fd, dst, n, static_cast<off_t>(off)); });
        if (got <= 0)
            return -1;
        dst += got;
        off += static_cast<uint64_t>(got);
        n -= static_cast<size_t>(got);
    }
    return 0;
}

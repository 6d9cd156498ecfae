// The dump of one input: title, column labels, rule, then one row per block
// of `width` bytes with its offset, the bytes in hexadecimal and the
// printable bytes as characters.
//
// Rows are built many bytes at a time by the kernels of rows.h into a large
// buffer that goes out in one write, and the input is read in blocks of many
// rows, because a formatted print per byte or a write per row costs several
// times more than the formatting itself.
#include "pelkin.h"
#include "head.h"
#include "retry.h"
#include "rows.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// An input of 2 GiB or more opens, and fstat tells whether it is standard
// output, only with 64-bit file offsets, which the build asks for; on a
// 32-bit system both would otherwise fail with EOVERFLOW.
static_assert(sizeof(off_t) >= 8, "pelkin needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace {

// Aim for about this many input bytes per read, so that a narrow dump still
// moves large blocks while a wide one holds just one row at a time.
constexpr std::size_t kBlockTarget = 64 * 1024;

// Reads that a signal handler interrupted (EINTR) and that were made again.
// Only the tests look at it: it tells them that the signals they send did
// reach a waiting read, so that a test of that path cannot pass without
// taking it.  Another thread reads it while the dump runs, hence atomic.
std::atomic<unsigned long> gInterruptedReads {0};

// Counts a read that a signal cut short; the read is made again.
void count_interrupted_read()
{
    gInterruptedReads.fetch_add(1, std::memory_order_relaxed);
}

// One read, made again while a signal cuts it short: the bytes it brought, 0
// at the end of the input, or -1 when it failed.
ssize_t read_once(int fd, unsigned char* buf, std::size_t want)
{
    return retry_interrupted([&] { return read(fd, buf, want); }, count_interrupted_read);
}

// Reads until `want` bytes are in, the input ends or a read fails, so that a
// pipe delivering small pieces still yields full rows.
std::size_t fill(int fd, unsigned char* buf, std::size_t want, bool* failed)
{
    std::size_t got = 0;
    while (got < want) {
        const ssize_t r = read_once(fd, buf + got, want - got);
        if (r <= 0) {
            if (r < 0)
                *failed = true;
            break;
        }
        got += static_cast<std::size_t>(r);
    }
    return got;
}

// One read, however little it brings: what a terminal or a pipe has now.
// Returns 0 at the end of the input or when the read fails.
std::size_t read_some(int fd, unsigned char* buf, std::size_t want, bool* failed)
{
    const ssize_t r = read_once(fd, buf, want);
    if (r < 0) {
        *failed = true;
        return 0;
    }
    return static_cast<std::size_t>(r);
}

bool out(const char* s, std::size_t n)
{
    return std::fwrite(s, 1, n, stdout) == n;
}

// Whether standard output has been offered a larger pipe buffer: once a run.
bool gOutputWidened = false;

// Grows the buffer of the pipe fd, if it is one, to 1 MiB where the system
// allows it (F_SETPIPE_SZ is Linux's). Through a pipe of the usual 64 KiB the
// process at the other end is woken every few writes: `pelkin big | cat`
// ran in less than half the time with 1 MiB, `cat big | pelkin` in 0.9x. A
// failure changes nothing but the speed.
void widen_pipe(int fd)
{
#if defined(F_SETPIPE_SZ) && !TEXTKIT_POSIX_ONLY
    const int want = 1 << 20;
    const int have = fcntl(fd, F_GETPIPE_SZ);
    if (have >= 0 && have < want)
        fcntl(fd, F_SETPIPE_SZ, want);
#else
    (void)fd;
#endif
}

// A block of rows straight to standard output, past the stdio buffer, which
// the caller has flushed. Through fwrite every block would cost a second
// write and a copy of its last part into the buffer. A write that takes
// nothing is a failed write, as one that returns an error.
bool out_direct(const char* s, std::size_t n)
{
    return put_all([](const char* p, std::size_t k) { return write(STDOUT_FILENO, p, k); }, s, n);
}

DumpResult cannot_open(const char* name)
{
    return std::printf("Can't open %s for binary read\n", name) < 0 ? kDumpOutputFailed
                                                                    : kDumpInputFailed;
}

// True when the input `st` is the very file that standard output writes to.
// Dumping it would read back the dump as it grows, so a second `pelkin *
// > dump.txt` in the same folder would fill the disk.  Only a regular file
// can be both: /dev/null, a terminal or a pipe on both sides is harmless.
bool is_standard_output(const struct stat& st)
{
    struct stat out_st;
    return S_ISREG(st.st_mode) && fstat(STDOUT_FILENO, &out_st) == 0 && S_ISREG(out_st.st_mode) &&
        out_st.st_dev == st.st_dev && out_st.st_ino == st.st_ino;
}

// Says on standard error why the input is left out: standard output is the
// file in question, so a message there would land in it and tell no one.
// Nothing of this input reaches standard output.  A failed write of the
// message changes nothing: the input already counts as failed.
DumpResult refuse_output_as_input(const char* name)
{
    std::fprintf(stderr, "pelkin: %s: input file is output file\n", name);
    return kDumpInputFailed;
}

} // namespace

std::size_t row_capacity(std::size_t width)
{
    // Escapes, up to 16 offset digits, the fields and the newline take at
    // most 4 * width + 46; the rest is slack for the kernels, which store
    // whole vectors and may run up to 18 bytes past the end of a row.
    return 4 * width + 64;
}

std::size_t format_block(char* out_buf, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    return rows::chosen_kernel().format(out_buf, bytes, n, width, offset, color);
}

unsigned long interrupted_reads()
{
    return gInterruptedReads.load(std::memory_order_relaxed);
}

int RED()
{
    return std::printf("\33[1;37;41m");
}

namespace {

// The rows of an opened input, with both buffers in hand.
//
// Into a file or a pipe, the rows go out in large blocks, read as full as
// the input allows.  Onto a terminal (`eager`), every read is formatted as
// far as it makes whole rows, and those rows are shown at once: the rest
// of a row waits for its bytes or for the end of the input.
DumpResult dump_open(int fd, const char* name, std::size_t w, int color, bool eager,
    unsigned char* block, std::size_t block_size, char* obuf)
{
    // The first read comes before anything is written, so that an input
    // that opens but cannot be read gets the message instead of a title.
    // Width 0 has no rows and reads nothing.
    bool read_failed = false;
    std::size_t have = 0;
    if (w > 0) {
        have = eager ? read_some(fd, block, block_size, &read_failed)
                     : fill(fd, block, block_size, &read_failed);
        if (have == 0 && read_failed)
            return cannot_open(name);
    }

    if (!write_head(obuf, name, w, color))
        return kDumpOutputFailed;
    // Into a file or a pipe the rows bypass stdio, so what it holds goes
    // first; a terminal gets them through it, flushed after every read.
    if (!eager && std::fflush(stdout) != 0)
        return kDumpOutputFailed;
    if (!eager && !gOutputWidened) {
        widen_pipe(STDOUT_FILENO);
        gOutputWidened = true;
    }

    std::uint64_t offset = 0;
    // Anything short of a full block means the input ended or failed; an
    // eager read says so only by bringing nothing.
    bool ended = have == 0 || (!eager && have < block_size) || read_failed;
    for (;;) {
        const std::size_t n = ended ? have : have - have % w;
        if (n > 0) {
            const std::size_t len = format_block(obuf, block, n, w, offset, color);
            offset += n;
            if (!(eager ? out(obuf, len) : out_direct(obuf, len)))
                return kDumpOutputFailed;
        }
        if (eager && std::fflush(stdout) != 0)
            return kDumpOutputFailed;
        if (ended)
            break;
        std::memmove(block, block + n, have - n);
        have -= n;
        const std::size_t want = block_size - have;
        const std::size_t got = eager ? read_some(fd, block + have, want, &read_failed)
                                      : fill(fd, block + have, want, &read_failed);
        have += got;
        ended = got == 0 || (!eager && got < want) || read_failed;
    }
    // The rows written before a failed read stand; the failure still counts.
    return read_failed ? kDumpInputFailed : kDumpOk;
}

} // namespace

DumpResult dump(const char* path, int width, int color)
{
    // The command line refuses other widths; bound them here all the same so
    // that no call can size a buffer from a negative or huge value.
    const std::size_t w =
        width < 0 ? 0 : static_cast<std::size_t>(width > kMaxWidth ? kMaxWidth : width);
    const char* const name = path ? path : "stdin";

    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (fd < 0)
        return cannot_open(name);

    DumpResult result = kDumpInputFailed;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (known && S_ISDIR(st.st_mode)) {
        // A directory opens but cannot be dumped; say so the same way as for
        // a file that does not open, rather than print a title over nothing.
        result = cannot_open(name);
    } else if (known && is_standard_output(st)) {
        result = refuse_output_as_input(name);
    } else {
        if (known && S_ISFIFO(st.st_mode))
            widen_pipe(fd);
        const std::size_t rows_per_block =
            w == 0 ? 0 : (kBlockTarget / w > 0 ? kBlockTarget / w : 1);
        const std::size_t block_size = rows_per_block * w;
        const std::size_t rows_size = rows_per_block * row_capacity(w);
        const std::size_t head_size = head_capacity(w, std::strlen(name));
        unsigned char* block = static_cast<unsigned char*>(std::malloc(block_size + 1));
        char* obuf = static_cast<char*>(std::malloc(rows_size > head_size ? rows_size : head_size));
        // Without its buffers the input cannot be dumped; it counts as a
        // failed input and the driver goes on with the next one.
        if (block && obuf) {
            result =
                dump_open(fd, name, w, color, isatty(STDOUT_FILENO) != 0, block, block_size, obuf);
        } else {
            result = std::printf("Failed to malloc buffers for %s.\n", name) < 0 ? kDumpOutputFailed
                                                                                 : kDumpInputFailed;
        }
        std::free(block);
        std::free(obuf);
    }
    if (path)
        close(fd);
    return result;
}

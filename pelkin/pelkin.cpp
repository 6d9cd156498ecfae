// The dump of one input: title, column labels, rule, then one row per block
// of `width` bytes with its offset, the bytes in hexadecimal and the
// printable bytes as characters.
//
// Rows are built many bytes at a time by the kernels of rows.h into a large
// buffer that goes out in one write, and the input is read in blocks of many
// rows, because a formatted print per byte or a write per row costs several
// times more than the formatting itself.
#include "pelkin.h"
#include "rows.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char kTitleColor[] = "\33[1;37;104m";
const char kLabelColor[] = "\33[0;93m";
const char kReset[] = "\33[0m";
constexpr std::size_t kEscLen = 7;  // the label escape
constexpr std::size_t kResetLen = 4;

// Aim for about this many input bytes per read, so that a narrow dump still
// moves large blocks while a wide one holds just one row at a time.
constexpr std::size_t kBlockTarget = 64 * 1024;

constexpr char kDigits[] = "0123456789ABCDEF";

char* put(char* p, const char* s, std::size_t n) {
    std::memcpy(p, s, n);
    return p + n;
}

// Upper-case hexadecimal, at least `min_digits` digits, more when the value
// needs them.
char* put_hex(char* p, std::uint64_t value, int min_digits) {
    int digits = min_digits;
    while (digits < 16 && (value >> (4 * digits)) != 0) {
        ++digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = kDigits[value & 15];
        value >>= 4;
    }
    return p + digits;
}

// Reads until `want` bytes are in, the input ends or a read fails, so that a
// pipe delivering small pieces still yields full rows.
std::size_t fill(int fd, unsigned char* buf, std::size_t want, bool* failed) {
    std::size_t got = 0;
    while (got < want) {
        const ssize_t r = read(fd, buf + got, want - got);
        if (r > 0) {
            got += static_cast<std::size_t>(r);
        } else if (r == 0) {
            break;
        } else if (errno != EINTR) {
            *failed = true;
            break;
        }
    }
    return got;
}

bool out(const char* s, std::size_t n) {
    return std::fwrite(s, 1, n, stdout) == n;
}

DumpResult cannot_open(const char* name) {
    return std::printf("Can't open %s for binary read\n", name) < 0 ? kDumpOutputFailed
                                                                     : kDumpInputFailed;
}

// Title, label line and rule, built in `buf`, which holds 5 * width + 64
// bytes: labels from 0x100 on take more than three columns.
bool write_head(char* buf, const char* name, std::size_t width, int color) {
    char* p = buf;
    *p++ = '\n';
    if (color) p = put(p, kTitleColor, sizeof kTitleColor - 1);
    if (!out(buf, static_cast<std::size_t>(p - buf))) return false;
    // The name can be of any length, so it is not copied into the buffer.
    if (!out(name, std::strlen(name))) return false;
    p = buf;
    *p++ = ':';
    if (color) p = put(p, kReset, kResetLen);
    *p++ = '\n';
    p = put(p, "      ", 6);
    if (color) p = put(p, kLabelColor, kEscLen);
    for (std::size_t i = 0; i < width; ++i) {
        if (i == width / 2) *p++ = ' ';
        *p++ = ' ';
        p = put_hex(p, i, 2);
    }
    if (color) p = put(p, kReset, kResetLen);
    *p++ = '\n';
    if (!out(buf, static_cast<std::size_t>(p - buf))) return false;
    p = buf;
    std::memset(p, '-', 4 * width + 10);
    p += 4 * width + 10;
    *p++ = '\n';
    return out(buf, static_cast<std::size_t>(p - buf));
}

}  // namespace

std::size_t row_capacity(std::size_t width) {
    // Escapes, up to 16 offset digits, the fields and the newline take at
    // most 4 * width + 46; the rest is slack for the kernels, which store
    // whole vectors and may run up to 18 bytes past the end of a row.
    return 4 * width + 64;
}

std::size_t format_row(char* out_buf, const unsigned char* bytes, std::size_t n,
                       std::size_t width, std::uint64_t offset, int color) {
    // A block no longer than its width is exactly one row.
    return format_block(out_buf, bytes, n, width, offset, color);
}

std::size_t format_block(char* out_buf, const unsigned char* bytes, std::size_t n,
                         std::size_t width, std::uint64_t offset, int color) {
    return rows::chosen_kernel().format(out_buf, bytes, n, width, offset, color);
}

int RED() {
    return std::printf("\33[1;37;41m");
}

namespace {

// The rows of an opened input, with both buffers in hand.
DumpResult dump_open(int fd, const char* name, std::size_t w, int color,
                     unsigned char* block, std::size_t block_size, char* obuf) {
    // The first block is read before anything is written, so that an input
    // that opens but cannot be read gets the message instead of a title.
    // Width 0 has no rows and reads nothing.
    bool read_failed = false;
    std::size_t got = 0;
    if (w > 0) {
        got = fill(fd, block, block_size, &read_failed);
        if (got == 0 && read_failed) return cannot_open(name);
    }

    if (!write_head(obuf, name, w, color)) return kDumpOutputFailed;

    std::uint64_t offset = 0;
    while (got > 0) {
        const std::size_t len = format_block(obuf, block, got, w, offset, color);
        offset += got;
        if (!out(obuf, len)) return kDumpOutputFailed;
        // Anything short of a full block means the input ended or failed.
        if (got < block_size || read_failed) break;
        got = fill(fd, block, block_size, &read_failed);
    }
    // The rows written before a failed read stand; the failure still counts.
    return read_failed ? kDumpInputFailed : kDumpOk;
}

}  // namespace

DumpResult dump(const char* path, int width, int color) {
    // The command line refuses other widths; bound them here all the same so
    // that no call can size a buffer from a negative or huge value.
    const std::size_t w =
        width < 0 ? 0 : static_cast<std::size_t>(width > kMaxWidth ? kMaxWidth : width);
    const char* const name = path ? path : "stdin";

    const int fd = path ? open(path, O_RDONLY | O_CLOEXEC) : STDIN_FILENO;
    if (fd < 0) return cannot_open(name);

    DumpResult result = kDumpInputFailed;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A directory opens but cannot be dumped; say so the same way as for
        // a file that does not open, rather than print a title over nothing.
        result = cannot_open(name);
    } else {
        const std::size_t rows_per_block =
            w == 0 ? 0 : (kBlockTarget / w > 0 ? kBlockTarget / w : 1);
        const std::size_t block_size = rows_per_block * w;
        const std::size_t rows_size = rows_per_block * row_capacity(w);
        const std::size_t head_size = 5 * w + 64;
        unsigned char* block = static_cast<unsigned char*>(std::malloc(block_size + 1));
        char* obuf = static_cast<char*>(std::malloc(rows_size > head_size ? rows_size : head_size));
        // Without its buffers the input cannot be dumped; it counts as a
        // failed input and the driver goes on with the next one.
        if (block && obuf) {
            result = dump_open(fd, name, w, color, block, block_size, obuf);
        }
        std::free(block);
        std::free(obuf);
    }
    if (path) close(fd);
    return result;
}

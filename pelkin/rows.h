// The row formatters behind format_block: one plain C++ kernel that builds
// anywhere, vector kernels for x86-64, one source file per instruction set,
// of which the CPU is asked once which it can run, and a NEON kernel for
// 64-bit ARM, where every CPU has NEON. Every kernel writes exactly the same
// bytes; they differ only in speed.
#ifndef PELKIN_ROWS_H
#define PELKIN_ROWS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// The instruction sets this build has kernels for, one condition each: x86-64
// (SSSE3 and AVX2) and little-endian 64-bit ARM (NEON), unless the portable
// build asks for the plain kernel alone.  The build's list of kernel files
// (textkit_add_kernel) follows the same conditions.
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
#define PELKIN_KERNELS_X86 1
#else
#define PELKIN_KERNELS_X86 0
#endif
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !TEXTKIT_PORTABLE
#define PELKIN_KERNELS_NEON 1
#else
#define PELKIN_KERNELS_NEON 0
#endif

namespace rows {

// Formats the rows of `n` bytes (n >= 1) that start at `offset`, with the
// contract of format_block in pelkin.h: full rows of `width`, the last one
// shorter when n is not a multiple of it, into `out`, which holds
// row_capacity(width) bytes for every row. Returns the bytes written.
using BlockFormatter = std::size_t (*)(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color);

struct Kernel {
    const char* name; // "plain", or the instruction set: "ssse3", "avx2", "neon"
    BlockFormatter format;
};

// The plain C++ kernel (rows_plain.cpp); every build has it.
std::size_t format_block_plain(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color);

#if PELKIN_KERNELS_X86
// rows_ssse3.cpp, built with SSSE3 (for pshufb); the caller must have
// checked the CPU.
std::size_t format_block_ssse3(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color);
// rows_avx2.cpp, built with AVX2: full rows of width 16 two at a time, the
// rest handed to the SSSE3 kernel, which every AVX2 CPU can run.
std::size_t format_block_avx2(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color);
#endif

#if PELKIN_KERNELS_NEON
// rows_neon.cpp: full rows of width 16 built by table lookups alone, other
// widths and a short last row sixteen cells at a time.
std::size_t format_block_neon(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color);
#endif

// The kernels, in the order of preference: one slot for the plain twin and
// one for each kernel that the conditions above build, so that the list is
// as long as the build needs. A kernel added without its slot stops the
// first run that lists it, loudly, rather than write past the end.
struct KernelList {
    static constexpr std::size_t kCapacity = 1 + 2 * PELKIN_KERNELS_X86 + PELKIN_KERNELS_NEON;
    Kernel items[kCapacity];
    std::size_t count;

    void add(const Kernel& k)
    {
        if (count == kCapacity)
            std::abort();
        items[count++] = k;
    }
    const Kernel* begin() const
    {
        return items;
    }
    const Kernel* end() const
    {
        return items + count;
    }
    std::size_t size() const
    {
        return count;
    }
    const Kernel& front() const
    {
        return items[0];
    }
    const Kernel& back() const
    {
        return items[count - 1];
    }
};

// The kernels that this build contains and this CPU can run: the plain one
// first and the preferred one last. The CPU is asked at the first call.
const KernelList& usable_kernels();

// The kernel format_block uses: the last of usable_kernels(), picked at the
// first call and kept for the rest of the run.
const Kernel& chosen_kernel();

// Pieces that every kernel shares. The functions have internal linkage on
// purpose: each vector kernel's file is compiled for its own instruction
// set, and were a shared helper emitted out of line with external linkage,
// the linker could keep the AVX2 file's copy for the plain kernel too.
namespace text {

constexpr char kOffsetColor[] = "\33[0;31m";
constexpr char kHexColor[] = "\33[0;34m";
constexpr char kTextColor[] = "\33[0;37m";
constexpr char kReset[] = "\33[0m";
constexpr std::size_t kEscLen = 7; // the three colour escapes above
constexpr std::size_t kResetLen = 4;

constexpr char kDigits[] = "0123456789ABCDEF";

// The layout of a row, which every kernel builds: the offset, then the hex
// field, a cell of a blank and two digits for each byte with one more blank
// before cell width / 2, then kSeparatorLen blanks, the characters and a
// newline. In colour an escape stands before the offset, a blank and an
// escape in place of the hex field's leading blank, an escape after the
// separator and a reset before the newline.
constexpr std::size_t kCellLen = 3;
constexpr std::size_t kSeparatorLen = 3;
constexpr std::size_t hex_field_len(std::size_t width)
{
    return kCellLen * width + 1;
}
// What stands before the hex field's second column in colour: the blank and
// the escape.
constexpr std::size_t kHexLeadLen = 1 + kEscLen;
// The bytes of a full row of `width` after its offset field.
constexpr std::size_t tail_len(std::size_t width, bool color)
{
    return color
        ? kHexLeadLen + hex_field_len(width) - 1 + kSeparatorLen + kEscLen + width + kResetLen + 1
        : hex_field_len(width) + kSeparatorLen + width + 1;
}

// A constant of up to 16 bytes, zero after the text, placed at `at`: the
// fixed parts of a row, stored whole rather than byte by byte; the bytes
// past the text are overwritten by what follows it.
struct Fixed {
    alignas(16) char bytes[16];
};
constexpr Fixed make_fixed(const char* s, std::size_t at, const char* lead = "")
{
    Fixed f {};
    for (std::size_t i = 0; lead[i] != '\0'; ++i)
        f.bytes[at++] = lead[i];
    for (std::size_t i = 0; s[i] != '\0'; ++i)
        f.bytes[at + i] = s[i];
    return f;
}
constexpr Fixed kOffsetEsc = make_fixed(kOffsetColor, 0);
constexpr Fixed kHexEsc = make_fixed(kHexColor, 0, " ");     // kHexLeadLen bytes
constexpr Fixed kTextEsc = make_fixed(kTextColor, 0, "   "); // separator and escape
static_assert(kHexLeadLen == 8 && kSeparatorLen + kEscLen < 16, "the fixed parts fit");

static inline char* put(char* p, const char* s, std::size_t n)
{
    std::memcpy(p, s, n);
    return p + n;
}

// Upper-case hexadecimal, at least `min_digits` digits, more when the value
// needs them.
static inline char* put_hex(char* p, std::uint64_t v, int min_digits)
{
    int digits = min_digits;
    while (digits < 16 && (v >> (4 * digits)) != 0)
        ++digits;
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = kDigits[v & 15];
        v >>= 4;
    }
    return p + digits;
}

struct Cells {
    // " XX " for every byte value. A cell takes three columns; the fourth
    // byte lets a builder copy four bytes at a time, and it is a blank so
    // that an overhang past the hex field is harmless.
    char cell[256][4] = {};
};

static constexpr Cells make_cells()
{
    Cells t;
    for (int b = 0; b < 256; ++b) {
        t.cell[b][0] = ' ';
        t.cell[b][1] = kDigits[b >> 4];
        t.cell[b][2] = kDigits[b & 15];
        t.cell[b][3] = ' ';
    }
    return t;
}

inline constexpr Cells kCells = make_cells();

// `k` cells from the table, 3 * k columns and one blank past them.
static inline void put_cells(char* p, const unsigned char* bytes, std::size_t k)
{
    for (std::size_t i = 0; i < k; ++i)
        std::memcpy(p + 3 * i, kCells.cell[bytes[i]], 4);
}

// The character column: the byte itself from 0x20 to 0x7E, else a dot. A
// compare rather than a table lookup, so that the compiler can vectorise it.
static inline void put_chars(char* p, const unsigned char* bytes, std::size_t k)
{
    for (std::size_t i = 0; i < k; ++i) {
        const unsigned char b = bytes[i];
        p[i] = static_cast<unsigned char>(b - 0x20) < 0x5F ? static_cast<char>(b) : '.';
    }
}

// The offset in upper-case hexadecimal with at least six digits. It may
// write up to 16 bytes however short the field is; the caller's buffer has
// that slack, and the rest of the row overwrites the excess.
static inline char* put_offset(char* p, std::uint64_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (v <= 0xFFFFFFFFu) {
        // All eight nibbles spread to one byte each, most significant first
        // in memory, turned into digits all at once: a digit loop per row
        // costs more than the rest of a vector-built row.
        std::uint64_t x = v;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = __builtin_bswap64(x);
        const std::uint64_t letters = ((x + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;
        x += 0x3030303030303030ull + letters * 7;
        const int digits = v < (1u << 24) ? 6 : v < (1u << 28) ? 7 : 8;
        x >>= 8 * (8 - digits); // drop the leading zeros beyond six
        std::memcpy(p, &x, 8);
        return p + digits;
    }
#endif
    return put_hex(p, v, 6);
}

// The offset fields of the rows of one block. From one row to the next
// only the last two digits change, except where a multiple of 256 is passed:
// the digits above them (and how many there are) are worked out once every
// 256 bytes, and each row puts in just its last two. Working out every
// field in full cost as much as building the rest of a vector-built row.
struct OffsetField {
    std::uint64_t page = ~std::uint64_t(0); // the offset / 256 of `field`
    std::uint64_t field = 0;                // the field of page * 256
    int digits = 0;
};

// put_offset through `f`, with the same bytes and the same slack.
static inline char* put_offset(char* p, std::uint64_t v, OffsetField& f)
{
    if (v > 0xFFFFFFFFu)
        return put_offset(p, v); // past 4 GiB: in full
    if ((v >> 8) != f.page) {
        char whole[16];
        f.digits = static_cast<int>(put_offset(whole, v & ~std::uint64_t(0xFF)) - whole);
        std::memcpy(&f.field, whole, 8);
        f.page = v >> 8;
    }
    std::memcpy(p, &f.field, 8);
    p[f.digits - 2] = kDigits[(v >> 4) & 15];
    p[f.digits - 1] = kDigits[v & 15];
    return p + f.digits;
}

} // namespace text
} // namespace rows

#endif

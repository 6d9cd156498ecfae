// The row builder that every kernel runs, written once over the layout of
// rows.h: where the escapes, the cells, the middle gap, the padding of a
// short row and the characters go. A kernel supplies only a primitive
// struct `P` for its own instruction set: P::cells(out, bytes, k), k cells
// (3 * k columns, and perhaps one blank past them), and P::chars(out, bytes,
// k), k characters (exactly k bytes); a vector kernel makes them with Runs
// from its blocks of 16 and 8 bytes. Only the kernels' files include this,
// each compiled with its own flags.
#ifndef PELKIN_ROWS_BUILD_H
#define PELKIN_ROWS_BUILD_H

#include "rows.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace rows {
// Everything here has internal linkage, so that each kernel's file has its
// own copy, built for its own instruction set: with external linkage the
// linker would keep one copy for all of them, possibly the AVX2 one.
namespace {
namespace build {

// The cells and characters of a vector kernel whose struct `B` has blocks
// of 16 and of 8 bytes: B::cells16(out, bytes) and B::cells8 (48 and 24
// columns), B::chars16 and B::chars8 (16 and 8 bytes). `k` of them are as
// many blocks of 16 as fit, then one that overlaps the block before it and
// rewrites the same columns, so that no byte past the input is read; from 8
// to 15, two blocks of 8 that overlap the same way; below 8 the tables,
// since gathering so few bytes into a register costs more (a copy, then a
// load that waits for it) than the tables do.
template <class B> struct Runs {
    static void cells(char* out, const unsigned char* bytes, std::size_t k)
    {
        constexpr std::size_t c = text::kCellLen;
        if (k >= 16) {
            std::size_t i = 0;
            for (; i + 16 <= k; i += 16)
                B::cells16(out + c * i, bytes + i);
            if (i < k)
                B::cells16(out + c * (k - 16), bytes + k - 16);
        } else if (k >= 8) {
            B::cells8(out, bytes);
            if (k > 8)
                B::cells8(out + c * (k - 8), bytes + k - 8);
        } else {
            text::put_cells(out, bytes, k);
        }
    }
    static void chars(char* out, const unsigned char* bytes, std::size_t k)
    {
        if (k >= 16) {
            std::size_t i = 0;
            for (; i + 16 <= k; i += 16)
                B::chars16(out + i, bytes + i);
            if (i < k)
                B::chars16(out + k - 16, bytes + k - 16);
        } else if (k >= 8) {
            B::chars8(out, bytes);
            if (k > 8)
                B::chars8(out + k - 8, bytes + k - 8);
        } else {
            text::put_chars(out, bytes, k);
        }
    }
};

// Any row: `n` bytes (1 <= n <= width) of a row of `width`.
template <class P>
inline char* row_any(char* p, const unsigned char* bytes, std::size_t n, std::size_t width,
    std::uint64_t offset, int color, text::OffsetField& offsets)
{
    if (color) {
        std::memcpy(p, text::kOffsetEsc.bytes, 8); // the eighth byte is overwritten
        p += text::kEscLen;
    }
    p = text::put_offset(p, offset, offsets);
    char* field = p;
    if (color) {
        // The blank and the blue escape but for its final 'm'; the field's
        // leading blank lands on that last position and is turned into the
        // 'm' once the field is built, which saves moving the field.
        std::memcpy(p, text::kHexEsc.bytes, text::kHexLeadLen);
        field = p + text::kHexLeadLen - 1;
    }
    const std::size_t half = width / 2;
    char* const end = field + text::hex_field_len(width);
    char* after;
    if (n <= half) {
        P::cells(field, bytes, n);
        after = field + text::kCellLen * n;
    } else {
        P::cells(field, bytes, half);
        field[text::kCellLen * half] = ' ';
        P::cells(field + text::kCellLen * half + 1, bytes + half, n - half);
        after = field + text::kCellLen * n + 1;
    }
    // Blanks where a short row's missing cells (and perhaps its gap) stand.
    if (after < end)
        std::memset(after, ' ', static_cast<std::size_t>(end - after));
    if (color)
        *field = 'm';
    p = end;
    if (color) {
        std::memcpy(p, text::kTextEsc.bytes, 16); // the characters overwrite the excess
        p += text::kSeparatorLen + text::kEscLen;
    } else {
        p = text::put(p, "   ", text::kSeparatorLen);
    }
    P::chars(p, bytes, n);
    p += n;
    if (color)
        p = text::put(p, text::kReset, text::kResetLen);
    *p++ = '\n';
    return p;
}

// The rows of bytes[at..n) of a block that starts at `offset`, the first
// of them a full row, at `p`; returns the end of the last one. Kept out of
// line: inlined into a kernel beside its own loop over full rows of width
// 16, its code took registers that loop needs for its constants, which
// were then loaded again for every row.
template <class P>
__attribute__((noinline)) char* rows_from(char* p, const unsigned char* bytes, std::size_t at,
    std::size_t n, std::size_t width, std::uint64_t offset, int color)
{
    text::OffsetField offsets;
    for (; at < n; at += width) {
        const std::size_t k = n - at < width ? n - at : width;
        p = row_any<P>(p, bytes + at, k, width, offset + at, color, offsets);
    }
    return p;
}

} // namespace build
} // namespace
} // namespace rows

#endif

// The NEON row kernel for 64-bit ARM, where NEON is part of every CPU, so it
// needs no run-time check. Sixteen input bytes at a time: their high and low
// nibbles become digits by two lookups in a table of the sixteen digits, and
// the character column is the bytes with dots put in under a mask. A row of
// the default width 16 is then put together by table lookups alone: NEON
// looks up in as many as four registers at once, so every 16 bytes of the
// row, digits, blanks, escapes and characters, are one lookup in the row's
// digits, its characters and a register of the fixed bytes of a row. Other
// widths and a short last row take the cells sixteen at a time, overlapping
// at the end, as the x86-64 kernels do.
#include "rows.h"

#if PELKIN_KERNELS_NEON

#include <arm_neon.h>

#include <cstring>

namespace rows {
namespace {

// Where a lookup finds each byte of a row: in the four registers of the
// table, the sixteen high digits, the sixteen low digits, the sixteen
// characters, and the fixed bytes.
constexpr int kHigh = 0;
constexpr int kLow = 16;
constexpr int kChar = 32;
constexpr int kFixed = 48;
// The fixed bytes of a row, plain or coloured; the escapes are those of
// text::kHexColor, text::kTextColor and text::kReset.
constexpr char kFixedBytes[16] = " \33[0;347m\n";

constexpr int fixed_at(char c)
{
    for (int i = 0; kFixedBytes[i] != '\0'; ++i)
        if (kFixedBytes[i] == c)
            return kFixed + i;
    throw "not a fixed byte of a row";
}

// Column j of a hex field of 16 cells, with an extra blank before cell
// `gap` (none when gap is 16 or more).
constexpr int hex_column(int j, int gap)
{
    if (j == 3 * gap)
        return fixed_at(' ');
    if (j > 3 * gap)
        --j;
    const int cell = j / 3;
    const int r = j % 3;
    return r == 0 ? fixed_at(' ') : r == 1 ? kHigh + cell : kLow + cell;
}

// Byte j of a full row of width 16 after its offset. Plain: the hex field
// (49 columns), three blanks, the characters and the newline: 69 bytes.
// Coloured: the blank and the blue escape, the hex field but for its
// leading blank, three blanks and the white escape, the characters, the
// reset and the newline: 87 bytes. Past the row, the bytes are blanks that
// the next row overwrites.
constexpr int row_source(int j, bool color)
{
    if (!color) {
        if (j < 49)
            return hex_column(j, 8);
        if (j < 52)
            return fixed_at(' ');
        if (j < 68)
            return kChar + (j - 52);
        return j == 68 ? fixed_at('\n') : fixed_at(' ');
    }
    constexpr char kHex[] = " \33[0;34m";
    constexpr char kText[] = "   \33[0;37m";
    constexpr char kEnd[] = "\33[0m\n";
    if (j < 8)
        return fixed_at(kHex[j]);
    if (j < 56)
        return hex_column(j - 8 + 1, 8);
    if (j < 66)
        return fixed_at(kText[j - 56]);
    if (j < 82)
        return kChar + (j - 66);
    if (j < 87)
        return fixed_at(kEnd[j - 82]);
    return fixed_at(' ');
}

// The lookup indices of a row, 16 bytes a register.
template <int kRegs> struct RowIndex {
    alignas(16) unsigned char part[kRegs][16];
};

template <int kRegs> constexpr RowIndex<kRegs> make_row_index(bool color)
{
    RowIndex<kRegs> r {};
    for (int k = 0; k < kRegs; ++k)
        for (int i = 0; i < 16; ++i)
            r.part[k][i] = static_cast<unsigned char>(row_source(16 * k + i, color));
    return r;
}

constexpr RowIndex<5> kPlainRow = make_row_index<5>(false); // 80 bytes for 69
constexpr RowIndex<6> kColorRow = make_row_index<6>(true);  // 96 bytes for 87

// A run of 16 cells without a gap, 48 columns; its first 24 bytes are the
// run of 8 cells.
constexpr RowIndex<3> make_run_index()
{
    RowIndex<3> r {};
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 16; ++i)
            r.part[k][i] = static_cast<unsigned char>(hex_column(16 * k + i, 16));
    return r;
}
constexpr RowIndex<3> kRun = make_run_index();

inline uint8x16_t load(const void* p)
{
    return vld1q_u8(static_cast<const unsigned char*>(p));
}

// The character column: the bytes from 0x20 to 0x7E stand for themselves,
// the rest as dots. Taking 0x20 away moves that range to 0..0x5E, so that one
// unsigned compare makes the mask.
inline uint8x16_t chars_of(uint8x16_t b)
{
    const uint8x16_t printable = vcltq_u8(vsubq_u8(b, vdupq_n_u8(0x20)), vdupq_n_u8(0x5F));
    return vbslq_u8(printable, b, vdupq_n_u8('.'));
}

inline uint8x8_t chars_of(uint8x8_t b)
{
    const uint8x8_t printable = vclt_u8(vsub_u8(b, vdup_n_u8(0x20)), vdup_n_u8(0x5F));
    return vbsl_u8(printable, b, vdup_n_u8('.'));
}

// The four registers of a lookup: the high digits, the low digits, the
// characters and the fixed bytes.
inline uint8x16x4_t table_of(uint8x16_t b, uint8x16_t fixed_bytes)
{
    const uint8x16_t digits = load(text::kDigits);
    uint8x16x4_t t;
    t.val[0] = vqtbl1q_u8(digits, vshrq_n_u8(b, 4));
    t.val[1] = vqtbl1q_u8(digits, vandq_u8(b, vdupq_n_u8(0x0F)));
    t.val[2] = chars_of(b);
    t.val[3] = fixed_bytes;
    return t;
}

inline uint8x16_t fixed_register()
{
    return load(kFixedBytes);
}

// A full row of width 16 at p; returns its end. The last store runs up to
// 11 bytes past it, into where the next row goes.
template <bool kColor>
inline char* row16(char* p, const unsigned char* bytes, uint8x16_t fixed_bytes,
    std::uint64_t offset, text::OffsetField& offsets)
{
    const uint8x16x4_t t = table_of(load(bytes), fixed_bytes);
    unsigned char* q;
    if (kColor) {
        std::memcpy(p, text::kOffsetColor, 8); // the eighth byte is overwritten
        q = reinterpret_cast<unsigned char*>(text::put_offset(p + text::kEscLen, offset, offsets));
        const uint8x16x4_t a = {
            {vqtbl4q_u8(t, load(kColorRow.part[0])), vqtbl4q_u8(t, load(kColorRow.part[1])),
                vqtbl4q_u8(t, load(kColorRow.part[2])), vqtbl4q_u8(t, load(kColorRow.part[3]))}};
        const uint8x16x2_t b = {
            {vqtbl4q_u8(t, load(kColorRow.part[4])), vqtbl4q_u8(t, load(kColorRow.part[5]))}};
        vst1q_u8_x4(q, a);
        vst1q_u8_x2(q + 64, b);
        return reinterpret_cast<char*>(q + 87);
    }
    q = reinterpret_cast<unsigned char*>(text::put_offset(p, offset, offsets));
    const uint8x16x4_t a = {
        {vqtbl4q_u8(t, load(kPlainRow.part[0])), vqtbl4q_u8(t, load(kPlainRow.part[1])),
            vqtbl4q_u8(t, load(kPlainRow.part[2])), vqtbl4q_u8(t, load(kPlainRow.part[3]))}};
    vst1q_u8_x4(q, a);
    vst1q_u8(q + 64, vqtbl4q_u8(t, load(kPlainRow.part[4])));
    return reinterpret_cast<char*>(q + 69);
}

// The full rows of width 16 at the start of a block of `n` bytes; the
// rest of the block is the caller's. Moves `p` past the rows written and
// returns the bytes they took.
template <bool kColor>
std::size_t full_rows16(char*& p, const unsigned char* bytes, std::size_t n, std::uint64_t offset)
{
    const uint8x16_t fixed_bytes = fixed_register();
    text::OffsetField offsets;
    std::size_t at = 0;
    for (; at + 16 <= n; at += 16)
        p = row16<kColor>(p, bytes + at, fixed_bytes, offset + at, offsets);
    return at;
}

// 16 cells from 16 bytes: 48 columns.
inline void cells16(char* out, const unsigned char* bytes, uint8x16_t fixed_bytes)
{
    const uint8x16x4_t t = table_of(load(bytes), fixed_bytes);
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    vst1q_u8(o, vqtbl4q_u8(t, load(kRun.part[0])));
    vst1q_u8(o + 16, vqtbl4q_u8(t, load(kRun.part[1])));
    vst1q_u8(o + 32, vqtbl4q_u8(t, load(kRun.part[2])));
}

// 8 cells from 8 readable bytes: 24 columns.
inline void cells8(char* out, const unsigned char* bytes, uint8x16_t fixed_bytes)
{
    const uint8x16x4_t t = table_of(vcombine_u8(vld1_u8(bytes), vdup_n_u8(0)), fixed_bytes);
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    vst1q_u8(o, vqtbl4q_u8(t, load(kRun.part[0])));
    vst1_u8(o + 16, vget_low_u8(vqtbl4q_u8(t, load(kRun.part[1]))));
}

// `k` cells, 3 * k columns. The last run of a count that is not a multiple
// of the vector overlaps the one before it and rewrites the same columns,
// so no byte past the input is read. Below 8 cells one blank is written
// past the cells.
void cells(char* out, const unsigned char* bytes, std::size_t k, uint8x16_t fixed_bytes)
{
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16)
            cells16(out + 3 * i, bytes + i, fixed_bytes);
        if (i < k)
            cells16(out + 3 * (k - 16), bytes + k - 16, fixed_bytes);
    } else if (k >= 8) {
        cells8(out, bytes, fixed_bytes);
        if (k > 8)
            cells8(out + 3 * (k - 8), bytes + k - 8, fixed_bytes);
    } else {
        // Too few for a vector: gathering them into one would cost more
        // than the table does.
        text::put_cells(out, bytes, k);
    }
}

// `k` characters, exactly k bytes, overlapping the same way.
void chars(char* out, const unsigned char* bytes, std::size_t k)
{
    unsigned char* o = reinterpret_cast<unsigned char*>(out);
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16)
            vst1q_u8(o + i, chars_of(load(bytes + i)));
        if (i < k)
            vst1q_u8(o + k - 16, chars_of(load(bytes + k - 16)));
    } else if (k >= 8) {
        vst1_u8(o, chars_of(vld1_u8(bytes)));
        vst1_u8(o + k - 8, chars_of(vld1_u8(bytes + k - 8)));
    } else {
        text::put_chars(out, bytes, k);
    }
}

// Any row: `n` bytes (1 <= n <= width) of a row of `width`.
char* row_any(char* p, const unsigned char* bytes, std::size_t n, std::size_t width,
    std::uint64_t offset, int color, text::OffsetField& offsets, uint8x16_t fixed_bytes)
{
    if (color) {
        std::memcpy(p, text::kOffsetColor, text::kEscLen);
        p += text::kEscLen;
    }
    p = text::put_offset(p, offset, offsets);
    char* field = p;
    if (color) {
        // The blank and the blue escape but for its final 'm'; the field's
        // leading blank lands on that last position and is turned into the
        // 'm' once the field is built.
        *p = ' ';
        std::memcpy(p + 1, text::kHexColor, text::kEscLen);
        field = p + 1 + text::kEscLen - 1;
    }
    const std::size_t half = width / 2;
    char* const end = field + 3 * width + 1;
    char* after;
    if (n <= half) {
        cells(field, bytes, n, fixed_bytes);
        after = field + 3 * n;
    } else {
        cells(field, bytes, half, fixed_bytes);
        field[3 * half] = ' ';
        cells(field + 3 * half + 1, bytes + half, n - half, fixed_bytes);
        after = field + 3 * n + 1;
    }
    // Blanks where a short row's missing cells (and perhaps its gap) stand.
    if (after < end)
        std::memset(after, ' ', static_cast<std::size_t>(end - after));
    if (color)
        *field = 'm';
    p = end;
    std::memcpy(p, "   ", 3);
    p += 3;
    if (color) {
        std::memcpy(p, text::kTextColor, text::kEscLen);
        p += text::kEscLen;
    }
    chars(p, bytes, n);
    p += n;
    if (color) {
        std::memcpy(p, text::kReset, text::kResetLen);
        p += text::kResetLen;
    }
    *p++ = '\n';
    return p;
}

} // namespace

std::size_t format_block_neon(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    std::size_t full = 0;
    if (width == 16)
        full = color ? full_rows16<true>(p, bytes, n, offset)
                     : full_rows16<false>(p, bytes, n, offset);
    const uint8x16_t fixed_bytes = fixed_register();
    text::OffsetField offsets;
    for (std::size_t at = full; at < n; at += width) {
        const std::size_t k = n - at < width ? n - at : width;
        p = row_any(p, bytes + at, k, width, offset + at, color, offsets, fixed_bytes);
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

#endif

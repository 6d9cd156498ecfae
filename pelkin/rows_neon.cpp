// The NEON row kernel for 64-bit ARM, where NEON is part of every CPU, so it
// needs no run-time check. Sixteen input bytes at a time: their high and low
// nibbles become digits by two lookups in a table of the sixteen digits, and
// the character column is the bytes with dots put in under a mask. A row of
// the default width 16 is then put together by table lookups alone: NEON
// looks up in as many as four registers at once, so every 16 bytes of the
// row, digits, blanks, escapes and characters, are one lookup in the row's
// digits, its characters and a register of the fixed bytes of a row. Other
// widths and a short last row are built by the builder that every kernel
// shares (rows_build.h) from this file's blocks of cells and characters.
#include "rows.h"
#include "rows_build.h"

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

// Byte j of a full row of width 16 after its offset, as rows.h lays it
// out: plain, the hex field, the separator, the characters and the newline;
// coloured, the blank and the blue escape, the hex field but for its
// leading blank, the separator and the white escape, the characters, the
// reset and the newline. Past the row, the bytes are blanks that the next
// row overwrites.
constexpr int row_source(int j, bool color)
{
    constexpr int kField = static_cast<int>(text::hex_field_len(16));
    constexpr int kSeparator = static_cast<int>(text::kSeparatorLen);
    constexpr int kEsc = static_cast<int>(text::kEscLen);
    if (color) {
        if (j < static_cast<int>(text::kHexLeadLen))
            return fixed_at(text::kHexEsc.bytes[j]);
        j -= static_cast<int>(text::kHexLeadLen) - 1; // the field's column 0 is not stored
    }
    if (j < kField)
        return hex_column(j, 16 / 2);
    j -= kField;
    if (j < kSeparator + (color ? kEsc : 0))
        return fixed_at(text::kTextEsc.bytes[j]);
    j -= kSeparator + (color ? kEsc : 0);
    if (j < 16)
        return kChar + j;
    j -= 16;
    if (color && j < static_cast<int>(text::kResetLen))
        return fixed_at(text::kReset[j]);
    j -= color ? static_cast<int>(text::kResetLen) : 0;
    return j == 0 ? fixed_at('\n') : fixed_at(' ');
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

// The bytes of a full row of width 16 after its offset, plain and coloured,
// in five and six registers.
constexpr std::size_t kTail16 = text::tail_len(16, false);
constexpr std::size_t kColorTail16 = text::tail_len(16, true);
static_assert((kTail16 + 15) / 16 == 5 && (kColorTail16 + 15) / 16 == 6, "the stores of row16");
constexpr RowIndex<5> kPlainRow = make_row_index<5>(false);
constexpr RowIndex<6> kColorRow = make_row_index<6>(true);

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
        std::memcpy(p, text::kOffsetEsc.bytes, 8); // the eighth byte is overwritten
        q = reinterpret_cast<unsigned char*>(text::put_offset(p + text::kEscLen, offset, offsets));
        const uint8x16x4_t a = {
            {vqtbl4q_u8(t, load(kColorRow.part[0])), vqtbl4q_u8(t, load(kColorRow.part[1])),
                vqtbl4q_u8(t, load(kColorRow.part[2])), vqtbl4q_u8(t, load(kColorRow.part[3]))}};
        const uint8x16x2_t b = {
            {vqtbl4q_u8(t, load(kColorRow.part[4])), vqtbl4q_u8(t, load(kColorRow.part[5]))}};
        vst1q_u8_x4(q, a);
        vst1q_u8_x2(q + 64, b);
        return reinterpret_cast<char*>(q + kColorTail16);
    }
    q = reinterpret_cast<unsigned char*>(text::put_offset(p, offset, offsets));
    const uint8x16x4_t a = {
        {vqtbl4q_u8(t, load(kPlainRow.part[0])), vqtbl4q_u8(t, load(kPlainRow.part[1])),
            vqtbl4q_u8(t, load(kPlainRow.part[2])), vqtbl4q_u8(t, load(kPlainRow.part[3]))}};
    vst1q_u8_x4(q, a);
    vst1q_u8(q + 64, vqtbl4q_u8(t, load(kPlainRow.part[4])));
    return reinterpret_cast<char*>(q + kTail16);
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

// The blocks of 16 and 8 bytes that the shared row builder runs over
// (rows_build.h).
struct NeonBlocks {
    // 48 columns.
    static void cells16(char* out, const unsigned char* bytes)
    {
        const uint8x16x4_t t = table_of(load(bytes), fixed_register());
        unsigned char* o = reinterpret_cast<unsigned char*>(out);
        vst1q_u8(o, vqtbl4q_u8(t, load(kRun.part[0])));
        vst1q_u8(o + 16, vqtbl4q_u8(t, load(kRun.part[1])));
        vst1q_u8(o + 32, vqtbl4q_u8(t, load(kRun.part[2])));
    }
    // 24 columns, from 8 readable bytes.
    static void cells8(char* out, const unsigned char* bytes)
    {
        const uint8x16x4_t t =
            table_of(vcombine_u8(vld1_u8(bytes), vdup_n_u8(0)), fixed_register());
        unsigned char* o = reinterpret_cast<unsigned char*>(out);
        vst1q_u8(o, vqtbl4q_u8(t, load(kRun.part[0])));
        vst1_u8(o + 16, vget_low_u8(vqtbl4q_u8(t, load(kRun.part[1]))));
    }
    static void chars16(char* out, const unsigned char* bytes)
    {
        vst1q_u8(reinterpret_cast<unsigned char*>(out), chars_of(load(bytes)));
    }
    static void chars8(char* out, const unsigned char* bytes)
    {
        vst1_u8(reinterpret_cast<unsigned char*>(out), chars_of(vld1_u8(bytes)));
    }
};

} // namespace

std::size_t format_block_neon(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    std::size_t full = 0;
    if (width == 16)
        full = color ? full_rows16<true>(p, bytes, n, offset)
                     : full_rows16<false>(p, bytes, n, offset);
    // Most blocks of width 16 end on a full row: then there is nothing
    // left, and the call would cost each block a few instructions more.
    if (full < n)
        p = build::rows_from<build::Runs<NeonBlocks>>(p, bytes, full, n, width, offset, color);
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

#endif

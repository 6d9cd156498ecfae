// What the x86-64 row kernels share: shuffle and constant tables made at
// compile time from a description of the row layout, and the builder of
// full rows of the default width 16, written once over a set of register
// operations that each kernel's file supplies for its own instruction set.
// Only the kernels' files include this, each compiled with its own flags.
#ifndef PELKIN_ROWS_X86_H
#define PELKIN_ROWS_X86_H

#include "rows.h"

#if PELKIN_KERNELS_X86

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace rows {
namespace x86 {

// The digits of 16 input bytes form a stream of 32 bytes: the high and the
// low digit of byte 0, then of byte 1, and so on. A hex field places them in
// cells of three columns (a blank and two digits) with one extra blank
// before cell `gap`. This says which stream byte lands in column `j` of the
// field, or kBlank.
constexpr int kBlank = -1;
constexpr int kNoGap = 1000;

constexpr int field_source(int j, int gap)
{
    if (j == 3 * gap)
        return kBlank;
    if (j > 3 * gap)
        --j;
    const int cell = j / 3;
    const int r = j % 3;
    return r == 0 ? kBlank : 2 * cell + (r - 1);
}

// A shuffle that builds columns start..start+15 of a field from a register
// holding stream bytes base..base+15, and the blanks to merge in.
struct Spread {
    alignas(16) signed char index[16];
    alignas(16) char blanks[16];
};

constexpr Spread make_spread(int start, int gap, int base)
{
    Spread s {};
    for (int k = 0; k < 16; ++k) {
        const int src = field_source(start + k, gap);
        if (src == kBlank) {
            s.index[k] = -128; // pshufb writes zero; the blank is merged in
            s.blanks[k] = ' ';
        } else {
            if (src < base || src > base + 15)
                throw "cell byte outside the register";
            s.index[k] = static_cast<signed char>(src - base);
            s.blanks[k] = 0;
        }
    }
    return s;
}

// The three registers a run of 16 cells is built from: the pairs of bytes
// 0..7 (stream 0..15), the pairs of bytes 8..15 (stream 16..31) and the
// window between them (stream 10..25).
constexpr int kLowBase = 0;
constexpr int kMidBase = 10;
constexpr int kHighBase = 16;

// Cells without a gap, 48 columns.
constexpr Spread kRun0 = make_spread(0, kNoGap, kLowBase);
constexpr Spread kRun1 = make_spread(16, kNoGap, kMidBase);
constexpr Spread kRun2 = make_spread(32, kNoGap, kHighBase);

// A full row of width 16, its gap before cell kGap16: the plain row stores
// its hex field from column 0, the coloured row from column 1 (the escape
// before it takes the place of column 0), three registers of 16 columns.
// Column 48, the last low digit of the plain row, leads its next register,
// followed by the separator, the characters and the newline; the coloured
// row's next register is the separator, the white escape and the
// characters, and the one after that the rest of the characters, the
// reset and the newline.
constexpr int kGap16 = 16 / 2;
constexpr Spread kPlain0 = make_spread(0, kGap16, kLowBase);
constexpr Spread kPlain1 = make_spread(16, kGap16, kMidBase);
constexpr Spread kPlain2 = make_spread(32, kGap16, kHighBase);
constexpr Spread kColor0 = make_spread(1, kGap16, kLowBase);
constexpr Spread kColor1 = make_spread(17, kGap16, kMidBase);
constexpr Spread kColor2 = make_spread(33, kGap16, kHighBase);
constexpr int kPlainCharsAt = static_cast<int>(text::hex_field_len(16) + text::kSeparatorLen) - 48;
constexpr int kColorCharsAt = static_cast<int>(text::kSeparatorLen + text::kEscLen);
constexpr text::Fixed kSeparatorAt1 = text::make_fixed("   ", 1);
constexpr text::Fixed kNewlineAfterChars = text::make_fixed("\n", kPlainCharsAt);
constexpr text::Fixed kResetAfterChars = text::make_fixed("\n", kColorCharsAt, text::kReset);
// The bytes of a full row of width 16 after its offset, plain and coloured.
constexpr std::size_t kTail16 = text::tail_len(16, false);
constexpr std::size_t kColorTail16 = text::tail_len(16, true);
static_assert(kPlainCharsAt == 1 + static_cast<int>(text::kSeparatorLen) &&
        kTail16 == 48 + kPlainCharsAt + 16 + 1 &&
        kColorTail16 == text::kHexLeadLen + 48 + kColorCharsAt + 16 + text::kResetLen + 1,
    "the five registers of a full row of width 16 hold the layout");

// Everything below has internal linkage, so that each kernel's file has its
// own copy, built for its own instruction set: with external linkage the
// linker would keep one copy for all of them, possibly the AVX2 one.
namespace {

inline __m128i load16(const void* p)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store16(void* p, __m128i v)
{
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline void store8(void* p, __m128i v)
{
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

// The register operations below come from a class `Ops` of static
// functions over its register type `Reg`, which each kernel's file supplies
// for its own instruction set. Per 128-bit lane: load (16 bytes a lane),
// both (a 16-byte table in every lane), set1, and_, or_, select(mask, a, b)
// (a where mask, else b), add, cmpgt (signed), shuffle (pshufb),
// nibbles_high (each byte's high nibble in its low four bits, garbage
// above), unpacklo, unpackhi, mid (bytes 10..25 of the pair low:high), shl<N>
// and shr<N> (bytes), and lane<L> (the 128 bits of lane L).
//
// SSSE3 and AVX2 spell most of them alike, but for the prefix of the name
// (_mm, _mm256) and the name of a whole register (si128, si256), so those
// are written here once, with the register type R and the rows it holds; a
// kernel's Ops adds both, select and lane.  One line each, which the
// formatter would spread over four.
// clang-format off
#define PELKIN_X86_LANE_OPS(R, ROWS, P, W)                                                         \
    using Reg = R;                                                                                 \
    static constexpr int kRows = ROWS;                                                             \
    static Reg load(const void* p) { return P##_loadu_##W(static_cast<const Reg*>(p)); }           \
    static Reg and_(Reg a, Reg b) { return P##_and_##W(a, b); }                                    \
    static Reg or_(Reg a, Reg b) { return P##_or_##W(a, b); }                                      \
    static Reg set1(char c) { return P##_set1_epi8(c); }                                           \
    static Reg add(Reg a, Reg b) { return P##_add_epi8(a, b); }                                    \
    static Reg cmpgt(Reg a, Reg b) { return P##_cmpgt_epi8(a, b); }                                \
    static Reg nibbles_high(Reg v) { return P##_srli_epi16(v, 4); }                                \
    static Reg shuffle(Reg v, Reg index) { return P##_shuffle_epi8(v, index); }                    \
    static Reg unpacklo(Reg a, Reg b) { return P##_unpacklo_epi8(a, b); }                          \
    static Reg mid(Reg low, Reg high) { return P##_alignr_epi8(high, low, kMidBase); }             \
    static Reg unpackhi(Reg a, Reg b) { return P##_unpackhi_epi8(a, b); }                          \
    template <int N> static Reg shl(Reg v) { return P##_slli_##W(v, N); }                          \
    template <int N> static Reg shr(Reg v) { return P##_srli_##W(v, N); }
// clang-format on

// The digits of 16 bytes a lane as a stream of 32, the high and the low
// digit of byte 0, then of byte 1, and so on, in the three registers that
// the spreads take them from.
template <class Ops> struct Digits {
    typename Ops::Reg low;  // stream 0..15
    typename Ops::Reg mid;  // stream 10..25
    typename Ops::Reg high; // stream 16..31
};

// Each nibble becomes a digit by a table shuffle; the digits are then
// interleaved, high digit first.
template <class Ops> inline Digits<Ops> digits_of(typename Ops::Reg b)
{
    using Reg = typename Ops::Reg;
    const Reg table = Ops::both(text::kDigits);
    const Reg nibble = Ops::set1(0x0F);
    const Reg lo = Ops::shuffle(table, Ops::and_(b, nibble));
    const Reg hi = Ops::shuffle(table, Ops::and_(Ops::nibbles_high(b), nibble));
    Digits<Ops> d;
    d.low = Ops::unpacklo(hi, lo);
    d.high = Ops::unpackhi(hi, lo);
    d.mid = Ops::mid(d.low, d.high);
    return d;
}

// The character column: the byte itself from 0x20 to 0x7E, else a dot.
// Adding 0x60 moves that range to 0x80..0xDE, the lowest signed values, so
// one signed compare makes the mask.
template <class Ops> inline typename Ops::Reg chars_of(typename Ops::Reg b)
{
    using Reg = typename Ops::Reg;
    const Reg moved = Ops::add(b, Ops::set1(0x60));
    const Reg printable = Ops::cmpgt(Ops::set1(static_cast<char>(0xDF)), moved);
    return Ops::select(printable, b, Ops::set1('.'));
}

// Sixteen columns of a field from a register of digits.
template <class Ops> inline typename Ops::Reg spread(typename Ops::Reg v, const Spread& s)
{
    return Ops::or_(Ops::shuffle(v, Ops::both(s.index)), Ops::both(s.blanks));
}

// Stores the row in lane `kLane` of the five parts that rows16 builds, with
// its offset and, in colour, the escapes around the offset; returns the end
// of the row.
template <class Ops, bool kColor, int kLane>
inline char* store_row16(
    char* p, const typename Ops::Reg* part, std::uint64_t offset, text::OffsetField& offsets)
{
    if (kColor) {
        store8(p, load16(text::kOffsetEsc.bytes));
        char* q = text::put_offset(p + text::kEscLen, offset, offsets);
        store8(q, load16(text::kHexEsc.bytes));
        q += text::kHexLeadLen;
        store16(q, Ops::template lane<kLane>(part[0]));
        store16(q + 16, Ops::template lane<kLane>(part[1]));
        store16(q + 32, Ops::template lane<kLane>(part[2]));
        store16(q + 48, Ops::template lane<kLane>(part[3]));
        store16(q + 64, Ops::template lane<kLane>(part[4]));
        return q - text::kHexLeadLen + kColorTail16;
    }
    char* q = text::put_offset(p, offset, offsets);
    store16(q, Ops::template lane<kLane>(part[0]));
    store16(q + 16, Ops::template lane<kLane>(part[1]));
    store16(q + 32, Ops::template lane<kLane>(part[2]));
    store16(q + 48, Ops::template lane<kLane>(part[3]));
    store16(q + 64, Ops::template lane<kLane>(part[4]));
    return q + kTail16;
}

// Full rows of width 16, Ops::kRows of them per register, one in each
// 128-bit lane (the shuffles stay within their lane, which is what a row
// needs). Returns the end of the last row.
template <class Ops, bool kColor>
inline char* rows16(
    char* p, const unsigned char* bytes, std::uint64_t offset, text::OffsetField& offsets)
{
    using Reg = typename Ops::Reg;
    const Reg b = Ops::load(bytes);
    const Digits<Ops> d = digits_of<Ops>(b);
    const Reg ch = chars_of<Ops>(b);

    Reg part[5];
    if (kColor) {
        // The hex field from its second column on (the escapes before it
        // take the place of its leading blank); then three blanks and the
        // white escape, the characters, the reset and the newline: 31 bytes
        // in two stores.
        part[0] = spread<Ops>(d.low, kColor0);
        part[1] = spread<Ops>(d.mid, kColor1);
        part[2] = spread<Ops>(d.high, kColor2);
        part[3] = Ops::or_(Ops::both(text::kTextEsc.bytes), Ops::template shl<kColorCharsAt>(ch));
        part[4] =
            Ops::or_(Ops::template shr<16 - kColorCharsAt>(ch), Ops::both(kResetAfterChars.bytes));
    } else {
        // Columns 0..47 of the hex field; column 48 is the last low digit,
        // and three blanks, the characters and the newline follow.
        part[0] = spread<Ops>(d.low, kPlain0);
        part[1] = spread<Ops>(d.mid, kPlain1);
        part[2] = spread<Ops>(d.high, kPlain2);
        part[3] = Ops::or_(Ops::or_(Ops::template shr<15>(d.high), Ops::both(kSeparatorAt1.bytes)),
            Ops::template shl<kPlainCharsAt>(ch));
        part[4] = Ops::or_(
            Ops::template shr<16 - kPlainCharsAt>(ch), Ops::both(kNewlineAfterChars.bytes));
    }

    // Each row is stored whole before the next one begins: a row's last
    // stores run a few bytes past its end, into the start of the next.
    p = store_row16<Ops, kColor, 0>(p, part, offset, offsets);
    if constexpr (Ops::kRows == 2)
        p = store_row16<Ops, kColor, 1>(p, part, offset + 16, offsets);
    return p;
}

// The full rows of width 16 at the start of a block of `n` bytes, in steps
// of Ops::kRows rows; the rest of the block is the caller's. Moves `p` past
// the rows written and returns the bytes they took.
template <class Ops>
inline std::size_t full_rows16(
    char*& p, const unsigned char* bytes, std::size_t n, std::uint64_t offset, int color)
{
    constexpr std::size_t kStep = 16 * Ops::kRows;
    std::size_t at = 0;
    text::OffsetField offsets;
    if (color) {
        for (; at + kStep <= n; at += kStep)
            p = rows16<Ops, true>(p, bytes + at, offset + at, offsets);
    } else {
        for (; at + kStep <= n; at += kStep)
            p = rows16<Ops, false>(p, bytes + at, offset + at, offsets);
    }
    return at;
}

} // namespace
} // namespace x86
} // namespace rows

#endif // PELKIN_KERNELS_X86

#endif

// The SSSE3 row kernel for x86-64. Sixteen input bytes at a time: their
// nibbles become digits by a table shuffle (pshufb), the digit pairs are
// spread into " HL" cells by three more shuffles, and the character column
// is the bytes blended with dots under a printable mask. The fixed parts of
// a row are stored from constant vectors. The default width of 16 has a
// row builder of its own, shared with the AVX2 kernel (rows_x86.h); other
// widths run the same steps over their cells.
//
// The build compiles this file alone with SSSE3; nothing in it runs before
// the CPU check has passed.
#include "rows.h"
#include "rows_x86.h"

#if PELKIN_KERNELS_X86

#include <immintrin.h>

#include <cstring>

namespace rows {
namespace {

using namespace x86;

// The register operations of rows_x86.h on 128-bit registers: one lane.
struct Ops128 {
    using Reg = __m128i;
    static constexpr int kRows = 1;

    static Reg load(const void* p)
    {
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    }
    static Reg both(const void* table16)
    {
        return load(table16);
    }
    static Reg set1(char c)
    {
        return _mm_set1_epi8(c);
    }
    static Reg and_(Reg a, Reg b)
    {
        return _mm_and_si128(a, b);
    }
    static Reg or_(Reg a, Reg b)
    {
        return _mm_or_si128(a, b);
    }
    static Reg select(Reg mask, Reg a, Reg b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    static Reg add(Reg a, Reg b)
    {
        return _mm_add_epi8(a, b);
    }
    static Reg cmpgt(Reg a, Reg b)
    {
        return _mm_cmpgt_epi8(a, b);
    }
    static Reg shuffle(Reg v, Reg index)
    {
        return _mm_shuffle_epi8(v, index);
    }
    static Reg nibbles_high(Reg v)
    {
        return _mm_srli_epi16(v, 4);
    }
    static Reg unpacklo(Reg a, Reg b)
    {
        return _mm_unpacklo_epi8(a, b);
    }
    static Reg unpackhi(Reg a, Reg b)
    {
        return _mm_unpackhi_epi8(a, b);
    }
    static Reg mid(Reg low, Reg high)
    {
        return _mm_alignr_epi8(high, low, kMidBase);
    }
    template <int N> static Reg shl(Reg v)
    {
        return _mm_slli_si128(v, N);
    }
    template <int N> static Reg shr(Reg v)
    {
        return _mm_srli_si128(v, N);
    }
    template <int L> static __m128i lane(Reg v)
    {
        static_assert(L == 0, "one lane");
        return v;
    }
};

// 16 cells without a gap: 48 columns.
inline void cells16(char* out, const unsigned char* bytes)
{
    const Digits<Ops128> d = digits_of<Ops128>(load16(bytes));
    store16(out, spread<Ops128>(d.low, kRun0));
    store16(out + 16, spread<Ops128>(d.mid, kRun1));
    store16(out + 32, spread<Ops128>(d.high, kRun2));
}

// 8 cells from 8 readable bytes: 24 columns.
inline void cells8(char* out, const unsigned char* bytes)
{
    const Digits<Ops128> d =
        digits_of<Ops128>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    store16(out, spread<Ops128>(d.low, kRun0));
    store8(out + 16, spread<Ops128>(d.mid, kRun1));
}

// `k` cells, 3 * k columns. The last run of a count that is not a multiple
// of the vector overlaps the one before it and rewrites the same columns,
// so no byte past the input is read. Below 8 cells one blank is written
// past the cells.
void cells(char* out, const unsigned char* bytes, std::size_t k)
{
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16)
            cells16(out + 3 * i, bytes + i);
        if (i < k)
            cells16(out + 3 * (k - 16), bytes + k - 16);
    } else if (k >= 8) {
        cells8(out, bytes);
        if (k > 8)
            cells8(out + 3 * (k - 8), bytes + k - 8);
    } else {
        // Too few for a vector: gathering them into one would cost more
        // (a copy, then a load that waits for it) than the table does. The
        // table's blank past the last cell lands where the caller writes
        // next anyway.
        text::put_cells(out, bytes, k);
    }
}

// `k` characters, exactly k bytes, overlapping the same way.
void chars(char* out, const unsigned char* bytes, std::size_t k)
{
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16)
            store16(out + i, chars_of<Ops128>(load16(bytes + i)));
        if (i < k)
            store16(out + k - 16, chars_of<Ops128>(load16(bytes + k - 16)));
    } else if (k >= 8) {
        store8(out, chars_of<Ops128>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
        const std::size_t last = k - 8;
        store8(out + last,
            chars_of<Ops128>(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + last))));
    } else {
        text::put_chars(out, bytes, k);
    }
}

// Any row: `n` bytes (1 <= n <= width) of a row of `width`.
char* row_any(char* p, const unsigned char* bytes, std::size_t n, std::size_t width,
    std::uint64_t offset, int color, text::OffsetField& offsets)
{
    if (color) {
        store8(p, load16(kOffsetEsc.bytes));
        p += text::kEscLen;
    }
    p = text::put_offset(p, offset, offsets);
    char* field = p;
    if (color) {
        // The blank and the blue escape but for its final 'm'; the field's
        // leading blank lands on that last position and is turned into the
        // 'm' once the field is built.
        store8(p, load16(kHexEsc.bytes));
        field = p + 1 + text::kEscLen - 1;
    }
    const std::size_t half = width / 2;
    char* const end = field + 3 * width + 1;
    char* after;
    if (n <= half) {
        cells(field, bytes, n);
        after = field + 3 * n;
    } else {
        cells(field, bytes, half);
        field[3 * half] = ' ';
        cells(field + 3 * half + 1, bytes + half, n - half);
        after = field + 3 * n + 1;
    }
    // Blanks where a short row's missing cells (and perhaps its gap) stand.
    if (after < end)
        std::memset(after, ' ', static_cast<std::size_t>(end - after));
    if (color)
        *field = 'm';
    p = end;
    if (color) {
        store16(p, load16(kTextEsc.bytes));
        p += 3 + text::kEscLen;
    } else {
        std::memcpy(p, "   ", 3);
        p += 3;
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

std::size_t format_block_ssse3(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    const std::size_t full = width == 16 ? full_rows16<Ops128>(p, bytes, n, offset, color) : 0;
    text::OffsetField offsets;
    for (std::size_t at = full; at < n; at += width) {
        const std::size_t k = n - at < width ? n - at : width;
        p = row_any(p, bytes + at, k, width, offset + at, color, offsets);
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

#endif

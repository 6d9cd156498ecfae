// The SSSE3 row kernel for x86-64. Sixteen input bytes at a time: their
// nibbles become digits by a table shuffle (pshufb), the digit pairs are
// spread into " HL" cells by three more shuffles, and the character column
// is the bytes blended with dots under a printable mask. The fixed parts of
// a row are stored from constant vectors. The default width of 16 has a
// row builder of its own; other widths run the same steps over their cells.
#include "rows.h"
#include "rows_x86.h"

#if PELKIN_ROWS_X86

#include <immintrin.h>

// Compiled for SSSE3 function by function rather than with a flag for the
// whole file, so that nothing here runs before the CPU check has passed.
#define PELKIN_SSSE3 __attribute__((target("ssse3")))

namespace rows {
namespace {

using namespace x86;

struct Digits {
    __m128i low;   // stream 0..15
    __m128i mid;   // stream 10..25
    __m128i high;  // stream 16..31
};

PELKIN_SSSE3 inline Digits digits_of(__m128i b) {
    const __m128i table = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text::kDigits));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_shuffle_epi8(table, _mm_and_si128(b, nibble));
    const __m128i hi = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(b, 4), nibble));
    Digits d;
    d.low = _mm_unpacklo_epi8(hi, lo);
    d.high = _mm_unpackhi_epi8(hi, lo);
    d.mid = _mm_alignr_epi8(d.high, d.low, kMidBase);
    return d;
}

PELKIN_SSSE3 inline __m128i spread(__m128i v, const Spread& s) {
    const __m128i index = _mm_load_si128(reinterpret_cast<const __m128i*>(s.index));
    const __m128i blanks = _mm_load_si128(reinterpret_cast<const __m128i*>(s.blanks));
    return _mm_or_si128(_mm_shuffle_epi8(v, index), blanks);
}

// The character column: the byte itself from 0x20 to 0x7E, else a dot.
// Adding 0x60 moves that range to 0x80..0xDE, the lowest signed values, so
// one signed compare makes the mask.
PELKIN_SSSE3 inline __m128i chars_of(__m128i b) {
    const __m128i moved = _mm_add_epi8(b, _mm_set1_epi8(0x60));
    const __m128i printable = _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(0xDF)));
    const __m128i dots = _mm_set1_epi8('.');
    return _mm_or_si128(_mm_and_si128(printable, b), _mm_andnot_si128(printable, dots));
}

inline __m128i load16(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
inline void store16(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline void store8(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

inline __m128i fixed(const Fixed& f) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(f.bytes));
}

// One full plain row of 16 bytes; returns the end of the row.
PELKIN_SSSE3 inline char* row16_plain(char* p, const unsigned char* bytes, std::uint64_t offset) {
    const __m128i b = load16(bytes);
    char* q = text::put_offset(p, offset);
    const Digits d = digits_of(b);
    const __m128i ch = chars_of(b);
    store16(q, spread(d.low, kPlain0));
    store16(q + 16, spread(d.mid, kPlain1));
    store16(q + 32, spread(d.high, kPlain2));
    // Column 48 is the last low digit; three blanks and the characters
    // follow, then the newline.
    store16(q + 48, _mm_or_si128(_mm_or_si128(_mm_srli_si128(d.high, 15), fixed(kGapAt1)),
                                 _mm_slli_si128(ch, 4)));
    store16(q + 64, _mm_or_si128(_mm_srli_si128(ch, 12), fixed(kNewlineAt4)));
    return q + 69;
}

// One full coloured row of 16 bytes; returns the end of the row.
PELKIN_SSSE3 inline char* row16_color(char* p, const unsigned char* bytes, std::uint64_t offset) {
    const __m128i b = load16(bytes);
    store8(p, fixed(kOffsetEsc));
    char* q = text::put_offset(p + text::kEscLen, offset);
    const Digits d = digits_of(b);
    const __m128i ch = chars_of(b);
    store8(q, fixed(kHexEsc));
    store16(q + 8, spread(d.low, kColor0));
    store16(q + 24, spread(d.mid, kColor1));
    store16(q + 40, spread(d.high, kColor2));
    // Three blanks and the white escape, the characters, the reset and the
    // newline: 31 bytes in two stores.
    store16(q + 56, _mm_or_si128(fixed(kTextEsc), _mm_slli_si128(ch, 10)));
    store16(q + 72, _mm_or_si128(_mm_srli_si128(ch, 6), fixed(kResetAt10)));
    return q + 87;
}

// 16 cells without a gap: 48 columns.
PELKIN_SSSE3 inline void cells16(char* out, const unsigned char* bytes) {
    const Digits d = digits_of(load16(bytes));
    store16(out, spread(d.low, kRun0));
    store16(out + 16, spread(d.mid, kRun1));
    store16(out + 32, spread(d.high, kRun2));
}

// 8 cells from 8 readable bytes: 24 columns.
PELKIN_SSSE3 inline void cells8(char* out, const unsigned char* bytes) {
    const Digits d = digits_of(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)));
    store16(out, spread(d.low, kRun0));
    store8(out + 16, spread(d.mid, kRun1));
}

// `k` cells, 3 * k columns. The last run of a count that is not a multiple
// of the vector overlaps the one before it and rewrites the same columns,
// so no byte past the input is read. Below 8 cells one blank is written
// past the cells.
PELKIN_SSSE3 void cells(char* out, const unsigned char* bytes, std::size_t k) {
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16) cells16(out + 3 * i, bytes + i);
        if (i < k) cells16(out + 3 * (k - 16), bytes + k - 16);
    } else if (k >= 8) {
        cells8(out, bytes);
        if (k > 8) cells8(out + 3 * (k - 8), bytes + k - 8);
    } else {
        // Too few for a vector: gathering them into one would cost more
        // (a copy, then a load that waits for it) than the table does. The
        // table's blank past the last cell lands where the caller writes
        // next anyway.
        text::put_cells(out, bytes, k);
    }
}

// `k` characters, exactly k bytes, overlapping the same way.
PELKIN_SSSE3 void chars(char* out, const unsigned char* bytes, std::size_t k) {
    if (k >= 16) {
        std::size_t i = 0;
        for (; i + 16 <= k; i += 16) store16(out + i, chars_of(load16(bytes + i)));
        if (i < k) store16(out + k - 16, chars_of(load16(bytes + k - 16)));
    } else if (k >= 8) {
        store8(out, chars_of(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes))));
        const std::size_t last = k - 8;
        store8(out + last,
               chars_of(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + last))));
    } else {
        text::put_chars(out, bytes, k);
    }
}

// Any row: `n` bytes (1 <= n <= width) of a row of `width`.
PELKIN_SSSE3 char* row_any(char* p, const unsigned char* bytes, std::size_t n, std::size_t width,
                           std::uint64_t offset, int color) {
    if (color) {
        store8(p, fixed(kOffsetEsc));
        p += text::kEscLen;
    }
    p = text::put_offset(p, offset);
    char* field = p;
    if (color) {
        // The blank and the blue escape but for its final 'm'; the field's
        // leading blank lands on that last position and is turned into the
        // 'm' once the field is built.
        store8(p, fixed(kHexEsc));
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
    if (after < end) std::memset(after, ' ', static_cast<std::size_t>(end - after));
    if (color) *field = 'm';
    p = end;
    if (color) {
        store16(p, fixed(kTextEsc));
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

PELKIN_SSSE3 std::size_t block(char* out, const unsigned char* bytes, std::size_t n,
                               std::size_t width, std::uint64_t offset, int color) {
    char* p = out;
    std::size_t at = 0;
    if (width == 16) {
        if (color) {
            for (; at + 16 <= n; at += 16) p = row16_color(p, bytes + at, offset + at);
        } else {
            for (; at + 16 <= n; at += 16) p = row16_plain(p, bytes + at, offset + at);
        }
    }
    for (; at < n; at += width) {
        const std::size_t k = n - at < width ? n - at : width;
        p = row_any(p, bytes + at, k, width, offset + at, color);
    }
    return static_cast<std::size_t>(p - out);
}

}  // namespace

// The entry keeps the default target: GCC would take a target attribute
// that its declaration lacks for a second version of the function.
std::size_t format_block_ssse3(char* out, const unsigned char* bytes, std::size_t n,
                               std::size_t width, std::uint64_t offset, int color) {
    return block(out, bytes, n, width, offset, color);
}

}  // namespace rows

#endif

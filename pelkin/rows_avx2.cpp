// The AVX2 row kernel for x86-64: full rows of the default width 16 two at a
// time, one row in each 128-bit lane, with the same shuffles as the SSSE3
// kernel (AVX2 shuffles stay within their lane, which is what a row needs).
// Everything else, other widths and a short last row, goes to the SSSE3
// kernel.
#include "rows.h"
#include "rows_x86.h"

#if PELKIN_ROWS_X86

#include <immintrin.h>

#define PELKIN_AVX2 __attribute__((target("avx2")))

namespace rows {
namespace {

using namespace x86;

PELKIN_AVX2 inline __m256i both(const void* table16) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(table16)));
}

PELKIN_AVX2 inline __m256i spread2(__m256i v, const Spread& s) {
    return _mm256_or_si256(_mm256_shuffle_epi8(v, both(s.index)), both(s.blanks));
}

inline void store16(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}
inline void store8(void* p, __m128i v) {
    _mm_storel_epi64(static_cast<__m128i*>(p), v);
}

// Two full rows, plain or coloured; returns the end of the second.
template <bool kColor>
PELKIN_AVX2 inline char* rows16x2(char* p, const unsigned char* bytes, std::uint64_t offset) {
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    const __m256i table = both(text::kDigits);
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_shuffle_epi8(table, _mm256_and_si256(b, nibble));
    const __m256i hi = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(b, 4), nibble));
    const __m256i low = _mm256_unpacklo_epi8(hi, lo);
    const __m256i high = _mm256_unpackhi_epi8(hi, lo);
    const __m256i mid = _mm256_alignr_epi8(high, low, kMidBase);
    const __m256i moved = _mm256_add_epi8(b, _mm256_set1_epi8(0x60));
    const __m256i printable = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xDF)), moved);
    const __m256i ch = _mm256_blendv_epi8(_mm256_set1_epi8('.'), b, printable);

    // Each row is stored whole before the next one begins: a row's last
    // stores run a few bytes past its end, into the start of the next.
    if (kColor) {
        const __m128i esc = _mm_load_si128(reinterpret_cast<const __m128i*>(kOffsetEsc.bytes));
        const __m128i hex_esc = _mm_load_si128(reinterpret_cast<const __m128i*>(kHexEsc.bytes));
        const __m256i v0 = spread2(low, kColor0);
        const __m256i v1 = spread2(mid, kColor1);
        const __m256i v2 = spread2(high, kColor2);
        const __m256i v3 = _mm256_or_si256(both(kTextEsc.bytes), _mm256_slli_si256(ch, 10));
        const __m256i v4 = _mm256_or_si256(_mm256_srli_si256(ch, 6), both(kResetAt10.bytes));
        store8(p, esc);
        char* q = text::put_offset(p + text::kEscLen, offset);
        store8(q, hex_esc);
        store16(q + 8, _mm256_castsi256_si128(v0));
        store16(q + 24, _mm256_castsi256_si128(v1));
        store16(q + 40, _mm256_castsi256_si128(v2));
        store16(q + 56, _mm256_castsi256_si128(v3));
        store16(q + 72, _mm256_castsi256_si128(v4));
        p = q + 87;
        store8(p, esc);
        q = text::put_offset(p + text::kEscLen, offset + 16);
        store8(q, hex_esc);
        store16(q + 8, _mm256_extracti128_si256(v0, 1));
        store16(q + 24, _mm256_extracti128_si256(v1, 1));
        store16(q + 40, _mm256_extracti128_si256(v2, 1));
        store16(q + 56, _mm256_extracti128_si256(v3, 1));
        store16(q + 72, _mm256_extracti128_si256(v4, 1));
        return q + 87;
    }
    const __m256i v0 = spread2(low, kPlain0);
    const __m256i v1 = spread2(mid, kPlain1);
    const __m256i v2 = spread2(high, kPlain2);
    const __m256i v3 = _mm256_or_si256(_mm256_or_si256(_mm256_srli_si256(high, 15), both(kGapAt1.bytes)),
                                       _mm256_slli_si256(ch, 4));
    const __m256i v4 = _mm256_or_si256(_mm256_srli_si256(ch, 12), both(kNewlineAt4.bytes));
    char* q = text::put_offset(p, offset);
    store16(q, _mm256_castsi256_si128(v0));
    store16(q + 16, _mm256_castsi256_si128(v1));
    store16(q + 32, _mm256_castsi256_si128(v2));
    store16(q + 48, _mm256_castsi256_si128(v3));
    store16(q + 64, _mm256_castsi256_si128(v4));
    q = text::put_offset(q + 69, offset + 16);
    store16(q, _mm256_extracti128_si256(v0, 1));
    store16(q + 16, _mm256_extracti128_si256(v1, 1));
    store16(q + 32, _mm256_extracti128_si256(v2, 1));
    store16(q + 48, _mm256_extracti128_si256(v3, 1));
    store16(q + 64, _mm256_extracti128_si256(v4, 1));
    return q + 69;
}

PELKIN_AVX2 std::size_t block(char* out, const unsigned char* bytes, std::size_t n,
                              std::size_t width, std::uint64_t offset, int color) {
    char* p = out;
    std::size_t at = 0;
    if (width == 16) {
        if (color) {
            for (; at + 32 <= n; at += 32) p = rows16x2<true>(p, bytes + at, offset + at);
        } else {
            for (; at + 32 <= n; at += 32) p = rows16x2<false>(p, bytes + at, offset + at);
        }
    }
    if (at < n) p += format_block_ssse3(p, bytes + at, n - at, width, offset + at, color);
    return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t format_block_avx2(char* out, const unsigned char* bytes, std::size_t n,
                              std::size_t width, std::uint64_t offset, int color) {
    return block(out, bytes, n, width, offset, color);
}

}  // namespace rows

#endif

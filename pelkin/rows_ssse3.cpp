// The SSSE3 row kernel for x86-64. Sixteen input bytes at a time: their
// nibbles become digits by a table shuffle (pshufb), the digit pairs are
// spread into " HL" cells by three more shuffles, and the character column
// is the bytes blended with dots under a printable mask. The fixed parts of
// a row are stored from constant vectors. The default width of 16 has a
// row builder of its own, shared with the AVX2 kernel (rows_x86.h); other
// widths and a short last row are built by the builder that every kernel
// shares (rows_build.h) from this file's cells and characters.
//
// The build compiles this file alone with SSSE3; nothing in it runs before
// the CPU check has passed.
#include "rows.h"
#include "rows_build.h"
#include "rows_x86.h"

#if PELKIN_KERNELS_X86

#include <immintrin.h>

namespace rows {
namespace {

using namespace x86;

// The register operations of rows_x86.h on 128-bit registers: one lane.
struct Ops128 {
    PELKIN_X86_LANE_OPS(__m128i, 1, _mm, si128)
    static Reg both(const void* table16)
    {
        return load(table16);
    }
    static Reg select(Reg mask, Reg a, Reg b)
    {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    template <int L> static __m128i lane(Reg v)
    {
        static_assert(L == 0, "one lane");
        return v;
    }
};

// The blocks of 16 and 8 bytes that the shared row builder runs over
// (rows_build.h).
struct Ssse3Blocks {
    // 48 columns.
    static void cells16(char* out, const unsigned char* bytes)
    {
        const Digits<Ops128> d = digits_of<Ops128>(load16(bytes));
        store16(out, spread<Ops128>(d.low, kRun0));
        store16(out + 16, spread<Ops128>(d.mid, kRun1));
        store16(out + 32, spread<Ops128>(d.high, kRun2));
    }
    // 24 columns, from 8 readable bytes.
    static void cells8(char* out, const unsigned char* bytes)
    {
        const Digits<Ops128> d = digits_of<Ops128>(load8(bytes));
        store16(out, spread<Ops128>(d.low, kRun0));
        store8(out + 16, spread<Ops128>(d.mid, kRun1));
    }
    static void chars16(char* out, const unsigned char* bytes)
    {
        store16(out, chars_of<Ops128>(load16(bytes)));
    }
    static void chars8(char* out, const unsigned char* bytes)
    {
        store8(out, chars_of<Ops128>(load8(bytes)));
    }
    static __m128i load8(const unsigned char* bytes)
    {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    }
};

} // namespace

std::size_t format_block_ssse3(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    const std::size_t full = width == 16 ? full_rows16<Ops128>(p, bytes, n, offset, color) : 0;
    // Most blocks of width 16 end on a full row: then there is nothing
    // left, and the call would cost each block a few instructions more.
    if (full < n)
        p = build::rows_from<build::Runs<Ssse3Blocks>>(p, bytes, full, n, width, offset, color);
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

#endif

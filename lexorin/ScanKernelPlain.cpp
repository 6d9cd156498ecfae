// The plain C++ kernel, which every build has: eight bytes per 64-bit word
// for the white-space masks, and a byte at a time for the rarer masks that
// only the chunk walks of SpellCheck, AcronymToWord and WordsStartingWith
// ask for.
#include "ChunkWalk.h"

#include <cstring>

namespace PX482 {
namespace detail {

namespace {

// Byte i of memory lands in bits 8i to 8i + 7 whatever the machine's byte
// order. Every test works on the low seven bits, so no carry crosses from one
// byte into the next; the bytes from 0x80 up are never white space.
inline std::uint64_t Mask8(const unsigned char* p)
{
    std::uint64_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&x, p, sizeof x);
#else
    for (unsigned j = 0; j < 8; ++j)
        x |= static_cast<std::uint64_t>(p[j]) << (8 * j);
#endif
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x7 = x & low7;
    const std::uint64_t not_blank = ((x7 ^ 0x2020202020202020ULL) + low7) & highs;
    const std::uint64_t from9 = x7 + 0x7777777777777777ULL;  // high bit: x7 >= 9
    const std::uint64_t from14 = x7 + 0x7272727272727272ULL; // high bit: x7 >= 14
    const std::uint64_t white = (~not_blank | (from9 & ~from14)) & ~x & highs;
    // Gathers the eight high bits, byte i's to bit i.
    return ((white >> 7) * 0x0102040810204080ULL) >> 56;
}

struct PlainBytes {
    static std::uint64_t White(const unsigned char* p)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; i += 8)
            mask |= Mask8(p + i) << i;
        return mask;
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; ++i)
            mask |= static_cast<std::uint64_t>(p[i] == a || p[i] == b) << i;
        return mask;
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        std::uint64_t mask = 0;
        for (unsigned i = 0; i < 64; ++i) {
            const unsigned c = p[i];
            const unsigned folded = (c >= 'a' && c <= 'z') ? c - 32 : c;
            mask |= static_cast<std::uint64_t>((folded ^ flip) >= least) << i;
        }
        return mask;
    }
};

} // namespace

LEXORIN_DEFINE_KERNEL(Plain, PlainBytes)

} // namespace detail
} // namespace PX482

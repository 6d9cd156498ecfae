// The NEON kernel for 64-bit ARM, where NEON is always there: sixteen bytes
// per instruction.
#include "ChunkWalk.h"

#if LEXORIN_KERNELS_NEON
#include <arm_neon.h>

namespace PX482 {
namespace detail {

namespace {

// NEON has no byte mask move: each byte keeps its own bit of a byte and
// pairwise additions fold sixteen bytes into two, four times over.
inline std::uint64_t Bits(uint8x16_t a, uint8x16_t b, uint8x16_t c, uint8x16_t d)
{
    static const std::uint8_t kBits[16] = {
        1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vld1q_u8(kBits);
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(vandq_u8(a, bits), vandq_u8(b, bits)),
        vpaddq_u8(vandq_u8(c, bits), vandq_u8(d, bits)));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}

// 0xFF in each white-space byte: 9 to 13 are the bytes that land on 0 to 4
// when 9 is taken away (the others wrap round above), and the blank.
inline uint8x16_t White16(const unsigned char* p)
{
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t controls = vcleq_u8(vsubq_u8(v, vdupq_n_u8(9)), vdupq_n_u8(4));
    return vorrq_u8(controls, vceqq_u8(v, vdupq_n_u8(32)));
}

inline uint8x16_t Equal16(const unsigned char* p, uint8x16_t a, uint8x16_t b)
{
    const uint8x16_t v = vld1q_u8(p);
    return vorrq_u8(vceqq_u8(v, a), vceqq_u8(v, b));
}

inline uint8x16_t AtLeast16(const unsigned char* p, uint8x16_t least, uint8x16_t flip)
{
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t lower = vcleq_u8(vsubq_u8(v, vdupq_n_u8('a')), vdupq_n_u8(25));
    const uint8x16_t folded = veorq_u8(vsubq_u8(v, vandq_u8(lower, vdupq_n_u8(32))), flip);
    return vcgeq_u8(folded, least);
}

struct NeonBytes {
    static std::uint64_t White(const unsigned char* p)
    {
        return Bits(White16(p), White16(p + 16), White16(p + 32), White16(p + 48));
    }

    static std::uint64_t Equal(const unsigned char* p, unsigned char a, unsigned char b)
    {
        const uint8x16_t va = vdupq_n_u8(a);
        const uint8x16_t vb = vdupq_n_u8(b);
        return Bits(Equal16(p, va, vb), Equal16(p + 16, va, vb), Equal16(p + 32, va, vb),
            Equal16(p + 48, va, vb));
    }

    static std::uint64_t AtLeast(const unsigned char* p, unsigned char least, unsigned char flip)
    {
        const uint8x16_t l = vdupq_n_u8(least);
        const uint8x16_t f = vdupq_n_u8(flip);
        return Bits(AtLeast16(p, l, f), AtLeast16(p + 16, l, f), AtLeast16(p + 32, l, f),
            AtLeast16(p + 48, l, f));
    }
};

} // namespace

LEXORIN_DEFINE_KERNEL(Neon, NeonBytes)

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_NEON

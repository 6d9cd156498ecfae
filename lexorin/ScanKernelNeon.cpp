// The NEON kernel for 64-bit ARM, where NEON is always there: sixteen bytes
// per instruction.
#include "ScanKernel.h"

#if LEXORIN_KERNELS_NEON
#include <arm_neon.h>

namespace PX482 {
namespace detail {

namespace {

// 0xFF in each white-space byte: 9 to 13 are the bytes that land on 0 to 4
// when 9 is taken away (the others wrap round above), and the blank.
inline uint8x16_t White16(const unsigned char* p)
{
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t controls = vcleq_u8(vsubq_u8(v, vdupq_n_u8(9)), vdupq_n_u8(4));
    return vorrq_u8(controls, vceqq_u8(v, vdupq_n_u8(32)));
}

} // namespace

// NEON has no byte mask move: each byte keeps its own bit of a byte and
// pairwise additions fold sixteen bytes into two, four times over.
void ScanMasksNeon(const unsigned char* p, std::size_t chunks, std::uint64_t* masks)
{
    static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vld1q_u8(kBits);
    for (std::size_t k = 0; k < chunks; ++k, p += 64) {
        const uint8x16_t t0 = vandq_u8(White16(p), bits);
        const uint8x16_t t1 = vandq_u8(White16(p + 16), bits);
        const uint8x16_t t2 = vandq_u8(White16(p + 32), bits);
        const uint8x16_t t3 = vandq_u8(White16(p + 48), bits);
        uint8x16_t sum = vpaddq_u8(vpaddq_u8(t0, t1), vpaddq_u8(t2, t3));
        sum = vpaddq_u8(sum, sum);
        masks[k] = vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
    }
}

} // namespace detail
} // namespace PX482

#endif // LEXORIN_KERNELS_NEON

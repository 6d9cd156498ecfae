// What is read again is checked, segment by segment, against a hash of the
// first reading before it is written, so a file rewritten meanwhile never
// has its new bytes reported under the counts of the old ones.
#include "reread.h"

#include "spool.h"
#include "writer.h"

#include <cstring>

namespace {

// Text read again is checked in segments of this size, counted from the
// start of its line.  It divides the read buffer, so every piece of a line
// but the last holds whole segments.
const size_t kSegment = kReadBuffer < (size_t(1) << 16) ? kReadBuffer : size_t(1) << 16;
static_assert(kReadBuffer % kSegment == 0, "a piece must hold whole segments");

uint64_t rotl(uint64_t v, int k)
{
    return v << k | v >> (64 - k);
}

uint64_t word(const char* p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// A 64-bit hash of [p, p + n), four multiply chains wide so that it keeps
// up with the read.  It only has to tell a changed file from the one first
// read, not stand up to anyone choosing the bytes.
uint64_t text_hash(const char* p, size_t n)
{
    const uint64_t K1 = 0x9E3779B185EBCA87u, K2 = 0xC2B2AE3D27D4EB4Fu, K3 = 0x165667B19E3779F9u;
    uint64_t v[4] = {K1 + K2, K2, 0, 0 - K1};
    uint64_t h = n * K3;
    for (; n >= 32; n -= 32, p += 32)
        for (int i = 0; i < 4; i++)
            v[i] = rotl(v[i] + word(p + 8 * i) * K2, 31) * K1;
    for (int i = 0; i < 4; i++)
        h = rotl(h ^ rotl(v[i] * K2, 31) * K1, 27) * K1 + K3;
    for (; n >= 8; n -= 8, p += 8)
        h = rotl(h ^ rotl(word(p) * K2, 31) * K1, 27) * K1 + K3;
    for (; n > 0; n--, p++)
        h = rotl(h ^ static_cast<unsigned char>(*p) * K1, 11) * K2;
    h ^= h >> 33;
    h *= K2;
    h ^= h >> 29;
    h *= K3;
    return h ^ (h >> 32);
}

} // namespace

void spool_hashes(const char* p, size_t n)
{
    for (size_t i = 0; i < n; i += kSegment) {
        uint64_t h = text_hash(p + i, n - i < kSegment ? n - i : kSegment);
        spool_put(&h, sizeof h);
    }
}

uint64_t hashes_size(uint64_t len)
{
    return (len + kSegment - 1) / kSegment * sizeof(uint64_t);
}

// A segment is written only once it is known to be what was first read.
int reread_text(const Input& in, uint64_t at, uint64_t n, uint64_t hashes)
{
    static char seg[kSegment];
    uint64_t off = static_cast<uint64_t>(in.base) + at;

    for (; n > 0; hashes += sizeof(uint64_t)) {
        size_t k = n < kSegment ? static_cast<size_t>(n) : kSegment;
        uint64_t h;
        if (spool_get(hashes, &h, sizeof h) != 0 || pread_all(in.fd, seg, k, off) != 0 ||
            text_hash(seg, k) != h)
            return -1;
        outbytes(seg, k);
        off += k;
        n -= k;
    }
    return 0;
}

/*
 * Builds the white-space masks for a block: the kernel scans the whole 64-byte chunks where they
 * lie, and a short tail is first copied into a blank-padded chunk, so the kernel only ever reads
 * whole chunks.
 */
#include "WordSplitter.h"

#include <cstring>

namespace PX482 {
namespace detail {

std::size_t WordSplitter::Masks(const char* block, std::size_t size)
{
    const std::size_t whole = size / 64;
    const std::size_t rest = size % 64;
    // For example, 130 bytes give 2 whole chunks and a rest of 2, so 3 masks.
    const std::size_t chunks = whole + (rest != 0);
    if (masks_.size() < chunks)
        masks_.resize(chunks);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
    kernel_.fn(p, whole, masks_.data());
    if (rest != 0) {
        unsigned char last[64];
        PadChunk(p + 64 * whole, rest, last);
        kernel_.fn(last, 1, masks_.data() + whole);
    }
    return chunks;
}

void PadChunk(const unsigned char* p, std::size_t size, unsigned char (&last)[64])
{
    std::memcpy(last, p, size);
    std::memset(last + size, ' ', 64 - size);
}

} // namespace detail
} // namespace PX482

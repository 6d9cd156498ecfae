// libFuzzer target for pelkin's row builders: the fuzzer chooses the width,
// the offset, the colour switch and the bytes of a block. Every row kernel
// this machine can run formats the block, and format_block its first row alone;
// each must stay within the capacity promised for its rows (the sanitizers
// watch the buffers, which are exactly that size, and the input, which is a
// heap copy of exactly its own size) and must match the plain reference
// formatter byte for byte.
#include "pelkin.h"
#include "reference.h"
#include "rows.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void check(const char* built, std::size_t len, std::size_t capacity, const std::string& expected)
{
    if (len > capacity)
        std::abort();
    if (expected.size() != len || std::memcmp(expected.data(), built, len) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Header: two bytes of width, eight of offset, one of flags.
    if (size < 11)
        return 0;
    std::uint16_t raw_width;
    std::uint64_t offset;
    std::memcpy(&raw_width, data, 2);
    std::memcpy(&offset, data + 2, 8);
    const int color = data[10] & 1;
    // Mostly narrow rows, which is where the middle gap, the padding and the
    // vector leftovers meet; often the default of 16, now and then one up to
    // the widest accepted.
    std::size_t width;
    switch ((data[10] >> 1) & 7) {
    case 7:
        width = 1 + raw_width;
        break;
    case 6:
    case 5:
        width = 16;
        break;
    default:
        width = 1 + raw_width % 600;
        break;
    }
    // Offsets near where the field gains a digit, as well as anywhere.
    if (data[10] & 0x10)
        offset = (0xFFFFFFull << (4 * (data[10] >> 5))) - (offset & 0xFFFF);
    const std::vector<unsigned char> bytes(data + 11, data + size);
    if (bytes.empty())
        return 0;

    const std::size_t rows_count = (bytes.size() + width - 1) / width;
    std::string expected;
    for (std::size_t at = 0; at < bytes.size(); at += width) {
        const std::size_t n = bytes.size() - at < width ? bytes.size() - at : width;
        expected += reference::row(bytes.data() + at, n, width, offset + at, color != 0);
    }

    for (const rows::Kernel& kernel : rows::usable_kernels()) {
        std::vector<char> out(rows_count * row_capacity(width));
        const std::size_t len =
            kernel.format(out.data(), bytes.data(), bytes.size(), width, offset, color);
        check(out.data(), len, out.size(), expected);
    }

    const std::size_t first = bytes.size() < width ? bytes.size() : width;
    const std::vector<unsigned char> row(bytes.begin(), bytes.begin() + static_cast<long>(first));
    std::vector<char> out(row_capacity(width));
    const std::size_t len = format_block(out.data(), row.data(), first, width, offset, color);
    check(
        out.data(), len, out.size(), reference::row(row.data(), first, width, offset, color != 0));
    return 0;
}

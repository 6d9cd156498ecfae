// libFuzzer target for pelkin's row builder: the fuzzer chooses the width,
// the offset, the colour switch and the bytes of one row; the row must stay
// within row_capacity (the sanitizers watch the buffer, which is exactly that
// size) and must match the plain reference formatter byte for byte.
#include "pelkin.h"
#include "reference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Header: two bytes of width, eight of offset, one of flags.
    if (size < 11) return 0;
    std::uint16_t raw_width;
    std::uint64_t offset;
    std::memcpy(&raw_width, data, 2);
    std::memcpy(&offset, data + 2, 8);
    const int color = data[10] & 1;
    // Mostly narrow rows, which is where the middle gap and the padding
    // meet; now and then one up to the widest accepted.
    const std::size_t width = (data[10] & 0x0E) == 0x0E ? 1 + raw_width : 1 + raw_width % 600;
    const std::uint8_t* bytes = data + 11;
    std::size_t n = size - 11;
    if (n == 0) return 0;
    if (n > width) n = width;

    std::vector<char> out(row_capacity(width));
    const std::size_t len = format_row(out.data(), bytes, n, width, offset, color);
    if (len > out.size()) std::abort();
    const std::string expected = reference::row(bytes, n, width, offset, color != 0);
    if (expected.size() != len || std::memcmp(expected.data(), out.data(), len) != 0) std::abort();
    return 0;
}

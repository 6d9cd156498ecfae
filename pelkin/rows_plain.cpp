// The plain C++ row kernel: what machines without the vector kernels run
// (and what the portable build runs everywhere). Cells come from a table of
// the 256 byte values, four bytes copied at a time.
#include "rows.h"

#include <cstring>

namespace rows {
namespace {

char* put(char* p, const char* s, std::size_t n)
{
    std::memcpy(p, s, n);
    return p + n;
}

// The hex field of a row: always 3 * width + 1 characters, starting with a
// blank, with an extra blank before cell width/2 and blanks where the
// missing bytes of a short row would stand.
char* put_hex_field(char* p, const unsigned char* bytes, std::size_t n, std::size_t width)
{
    char* const end = p + 3 * width + 1;
    const std::size_t half = width / 2;
    const std::size_t lead = n < half ? n : half;
    text::put_cells(p, bytes, lead);
    p += 3 * lead;
    // When the row stops before the middle, this blank is simply one of the
    // padding blanks: everything after the last cell is blank anyway.
    *p++ = ' ';
    text::put_cells(p, bytes + lead, n - lead);
    p += 3 * (n - lead);
    // Full rows, the usual case, need no padding.
    if (p < end)
        std::memset(p, ' ', static_cast<std::size_t>(end - p));
    return end;
}

char* put_row(char* p, const unsigned char* bytes, std::size_t n, std::size_t width,
    std::uint64_t offset, int color, text::OffsetField& offsets)
{
    if (color)
        p = put(p, text::kOffsetColor, text::kEscLen);
    p = text::put_offset(p, offset, offsets);
    char* field = p;
    if (color) {
        // The blue escape stands between the hex field's leading blank and
        // the rest of the field. Writing the blank and the escape but for its
        // final 'm', then building the field over that last position and
        // restoring the 'm', saves moving the field afterwards.
        p = put(p, " ", 1);
        p = put(p, text::kHexColor, text::kEscLen - 1);
        field = p;
    }
    p = put_hex_field(p, bytes, n, width);
    if (color)
        *field = 'm';
    p = put(p, "   ", 3);
    if (color)
        p = put(p, text::kTextColor, text::kEscLen);
    text::put_chars(p, bytes, n);
    p += n;
    if (color)
        p = put(p, text::kReset, text::kResetLen);
    *p++ = '\n';
    return p;
}

} // namespace

std::size_t format_block_plain(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    char* p = out;
    text::OffsetField offsets;
    for (std::size_t at = 0; at < n; at += width) {
        const std::size_t k = n - at < width ? n - at : width;
        p = put_row(p, bytes + at, k, width, offset + at, color, offsets);
    }
    return static_cast<std::size_t>(p - out);
}

} // namespace rows

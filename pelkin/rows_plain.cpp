// The plain C++ row kernel: what machines without the vector kernels run
// (and what the portable build runs everywhere). Cells come from a table of
// the 256 byte values, four bytes copied at a time; the row around them is
// the shared builder's (rows_build.h).
#include "rows.h"
#include "rows_build.h"

namespace rows {
namespace {

struct PlainPrims {
    static void cells(char* out, const unsigned char* bytes, std::size_t k)
    {
        text::put_cells(out, bytes, k);
    }
    static void chars(char* out, const unsigned char* bytes, std::size_t k)
    {
        text::put_chars(out, bytes, k);
    }
};

} // namespace

std::size_t format_block_plain(char* out, const unsigned char* bytes, std::size_t n,
    std::size_t width, std::uint64_t offset, int color)
{
    return static_cast<std::size_t>(
        build::rows_from<PlainPrims>(out, bytes, 0, n, width, offset, color) - out);
}

} // namespace rows

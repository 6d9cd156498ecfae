// The heading of a dump: the input's name as a title, the column labels
// and a rule.
#include "head.h"

#include "rows.h"

#include <cstdio>
#include <cstring>

namespace {

const char kTitleColor[] = "\33[1;37;104m";
const char kLabelColor[] = "\33[0;93m";

} // namespace

// Bytes that write_head needs for a name of `name_len` bytes: the labels
// take at most five columns each (from 0x100 on they have more than two
// digits), the rule four, and the title and escapes fit in the slack.
std::size_t head_capacity(std::size_t width, std::size_t name_len)
{
    return 9 * width + name_len + 64;
}

// Title, label line and rule, built in `buf` (head_capacity bytes) and
// written at once.
bool write_head(char* buf, const char* name, std::size_t width, int color)
{
    namespace text = rows::text;
    using text::put;
    char* p = buf;
    *p++ = '\n';
    if (color)
        p = put(p, kTitleColor, sizeof kTitleColor - 1);
    p = put(p, name, std::strlen(name));
    *p++ = ':';
    if (color)
        p = put(p, text::kReset, text::kResetLen);
    *p++ = '\n';
    p = put(p, "      ", 6);
    if (color)
        p = put(p, kLabelColor, sizeof kLabelColor - 1);
    for (std::size_t i = 0; i < width; ++i) {
        if (i == width / 2)
            *p++ = ' ';
        *p++ = ' ';
        p = text::put_hex(p, i, 2);
    }
    if (color)
        p = put(p, text::kReset, text::kResetLen);
    *p++ = '\n';
    std::memset(p, '-', 4 * width + 10);
    p += 4 * width + 10;
    *p++ = '\n';
    const std::size_t n = static_cast<std::size_t>(p - buf);
    return std::fwrite(buf, 1, n, stdout) == n;
}

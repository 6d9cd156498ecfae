// The plain C++ line scan, which every build has and every other kernel must
// agree with.
#include "lines.h"

#include <cstring>

// Library calls do the byte searches here: memchr is fast wherever the
// program is built, which is all this kernel needs.
bool scan_lines_plain(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    if (memchr(p, '\0', n) != nullptr)
        return false;
    LineCounts c = {};
    for (size_t i = 0; i < n; i++)
        c.tabs += p[i] == '\t';
    const char* s = p;
    const char* end = p + n;
    while (s < end) {
        const char* q = static_cast<const char*>(memchr(s, '\n', static_cast<size_t>(end - s)));
        uint64_t len = static_cast<uint64_t>(q - s);
        c.lines++;
        if (len > limit) {
            c.long_count++;
            if (len > c.longest) {
                c.longest = len;
                c.longest_line = c.lines;
            }
        }
        s = q + 1;
    }
    *out = c;
    return true;
}

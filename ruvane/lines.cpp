// The plain C++ line scan and the choice among the scanners.
#include "lines.h"

#include <cstring>

bool scan_lines_x86_sse2(const char *p, size_t n, uint64_t limit, LineCounts *out);
bool scan_lines_x86_avx2(const char *p, size_t n, uint64_t limit, LineCounts *out);
bool cpu_has_avx2();

namespace {

// Library calls do the byte searches here: memchr is fast wherever the
// program is built, which is all this version needs.
bool scan_lines_plain(const char *p, size_t n, uint64_t limit, LineCounts *out)
{
	if (memchr(p, '\0', n) != nullptr)
		return false;
	LineCounts c = {};
	for (size_t i = 0; i < n; i++)
		c.tabs += p[i] == '\t';
	const char *s = p;
	const char *end = p + n;
	while (s < end) {
		const char *q = static_cast<const char *>(memchr(s, '\n', static_cast<size_t>(end - s)));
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

} // namespace

#if defined(__x86_64__) && !TEXTKIT_PORTABLE
const LineScannerEntry kLineScanners[] = {
	{"plain", scan_lines_plain, true},
	{"sse2", scan_lines_x86_sse2, true},
	{"avx2", scan_lines_x86_avx2, cpu_has_avx2()},
};
#else
const LineScannerEntry kLineScanners[] = {
	{"plain", scan_lines_plain, true},
};
#endif
const size_t kLineScannerCount = sizeof kLineScanners / sizeof kLineScanners[0];

LineScanner line_scanner()
{
	static LineScanner chosen = nullptr;
	if (chosen == nullptr) {
		chosen = kLineScanners[0].scan;
		for (size_t i = 0; i < kLineScannerCount; i++)
			if (kLineScanners[i].usable)
				chosen = kLineScanners[i].scan;
	}
	return chosen;
}

// The inner loop of ruvane's summaries: one pass over a block of whole lines
// that counts its lines and TABs and measures every line against the limit.
//
// The pass comes as a plain C++ kernel, which every build has, on x86-64 as
// SSE2 and AVX2 kernels, and on 64-bit ARM as a NEON kernel.  Every kernel
// gives the same results for every block; they differ only in speed.
#ifndef RUVANE_LINES_H
#define RUVANE_LINES_H

#include <cstddef>
#include <cstdint>

// The NEON kernel is built for little-endian 64-bit ARM, where NEON is part of
// every CPU, unless the portable build asks for the plain kernel alone.  The
// build leaves its file out under the same condition.
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !TEXTKIT_PORTABLE
#define RUVANE_LINES_NEON 1
#else
#define RUVANE_LINES_NEON 0
#endif

// What one block holds.  Line numbers count from 1 within the block.
struct LineCounts {
    uint64_t lines;
    uint64_t tabs;
    uint64_t long_count; // lines longer than the limit
    uint64_t longest;    // the first longest of them, when there is one
    uint64_t longest_line;
};

// Scans [p, p + n), n > 0, which must end with a line feed.  Returns false,
// with *out undefined, when the block holds a NUL byte: a NUL cuts its line's
// text short, which the block walk does not model.  limit is never 0.
typedef bool (*LineScanFn)(const char* p, size_t n, uint64_t limit, LineCounts* out);

struct Kernel {
    const char* name; // "plain", "sse2", "avx2" or "neon"
    LineScanFn fn;
};

// A short list of kernels, in order.
struct KernelList {
    Kernel items[3];
    size_t count;
    const Kernel* begin() const
    {
        return items;
    }
    const Kernel* end() const
    {
        return items + count;
    }
};

// The kernels this build has and this CPU can run: "plain" first, the
// preferred one last.  Worked out once, at the first call.
const KernelList& usable_kernels();

// The preferred kernel: the last of usable_kernels().
const Kernel& chosen_kernel();

bool scan_lines_plain(const char* p, size_t n, uint64_t limit, LineCounts* out);
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
bool scan_lines_sse2(const char* p, size_t n, uint64_t limit, LineCounts* out);
bool scan_lines_avx2(const char* p, size_t n, uint64_t limit, LineCounts* out);
#endif
#if RUVANE_LINES_NEON
bool scan_lines_neon(const char* p, size_t n, uint64_t limit, LineCounts* out);
#endif

#endif

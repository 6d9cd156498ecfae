// The inner loop of ruvane's summaries: one pass over a block of whole lines
// that counts its lines and TABs and measures every line against the limit.
//
// The pass comes as a plain C++ kernel, which every build has, on x86-64 as
// SSE2, AVX2 and AVX-512 kernels, and on 64-bit ARM as a NEON kernel.  Every kernel
// gives the same results for every block; they differ only in speed.
#ifndef RUVANE_LINES_H
#define RUVANE_LINES_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The instruction sets this build has kernels for, one condition each: x86-64
// (SSE2, AVX2 and AVX-512) and little-endian 64-bit ARM (NEON), unless the portable
// build asks for the plain kernel alone.  The build's list of kernel files
// (textkit_add_kernel) follows the same conditions.
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
#define RUVANE_KERNELS_X86 1
#else
#define RUVANE_KERNELS_X86 0
#endif
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !TEXTKIT_PORTABLE
#define RUVANE_KERNELS_NEON 1
#else
#define RUVANE_KERNELS_NEON 0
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
    const char* name; // "plain", "sse2", "avx2", "avx512" or "neon"
    LineScanFn fn;
};

// The kernels, in order: one slot for the plain twin and one for each kernel
// that the conditions above build, so that the list is as long as the build
// needs.  A kernel added without its slot stops the first run that lists it,
// loudly, rather than write past the end.
struct KernelList {
    static constexpr size_t kCapacity = 1 + 3 * RUVANE_KERNELS_X86 + RUVANE_KERNELS_NEON;
    Kernel items[kCapacity];
    size_t count;

    void add(const Kernel& k)
    {
        if (count == kCapacity)
            abort();
        items[count++] = k;
    }
    const Kernel* begin() const
    {
        return items;
    }
    const Kernel* end() const
    {
        return items + count;
    }
    size_t size() const
    {
        return count;
    }
    const Kernel& front() const
    {
        return items[0];
    }
    const Kernel& back() const
    {
        return items[count - 1];
    }
};

// The kernels this build has and this CPU can run: "plain" first, the
// preferred one last.  Worked out once, at the first call.
const KernelList& usable_kernels();

// The preferred kernel: the last of usable_kernels().
const Kernel& chosen_kernel();

// A vector kernel is a template on whether the limit is short: with a limit
// of 63 or more, only the first line feed of a 64-byte chunk can end a long
// line, which saves a walk over the others.  Each kernel's entry point makes
// the choice here, once a block.
template <bool (*Short)(const char*, size_t, uint64_t, LineCounts*),
    bool (*Long)(const char*, size_t, uint64_t, LineCounts*)>
inline bool by_limit(const char* p, size_t n, uint64_t limit, LineCounts* out)
{
    return limit >= 63 ? Long(p, n, limit, out) : Short(p, n, limit, out);
}

bool scan_lines_plain(const char* p, size_t n, uint64_t limit, LineCounts* out);
#if RUVANE_KERNELS_X86
bool scan_lines_sse2(const char* p, size_t n, uint64_t limit, LineCounts* out);
bool scan_lines_avx2(const char* p, size_t n, uint64_t limit, LineCounts* out);
bool scan_lines_avx512(const char* p, size_t n, uint64_t limit, LineCounts* out);
#endif
#if RUVANE_KERNELS_NEON
bool scan_lines_neon(const char* p, size_t n, uint64_t limit, LineCounts* out);
#endif

// The number of bytes equal to c in [p, p + n), without a kernel: for the
// lines that are taken one by one.
uint64_t count_byte(const char* p, size_t n, char c);

#endif

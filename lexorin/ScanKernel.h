// Internal to Lexorin (not installed): the kernels that turn a block of the
// dictionary into white-space masks.
//
// A kernel's mask function reads `chunks` whole 64-byte chunks from p and
// writes one mask per chunk: bit i of masks[k] is set when byte 64 * k + i is white space in the
// classic sense (blank, \t, \n, \v, \f, \r). It reads nothing outside the
// chunks it is given, so a caller pads a short last chunk itself. The kernels
// differ only in how many bytes one instruction sees; each lives in a source
// file of its own, compiled with its instruction set where that applies.
#ifndef LEXORIN_SCANKERNEL_H
#define LEXORIN_SCANKERNEL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The instruction sets this build has kernels for, one condition each: x86-64
// (SSE2 always, AVX2 and AVX-512 where the processor has them) and
// little-endian 64-bit ARM (NEON), unless the portable build asks for the
// plain kernel alone. The build's list of kernel files (textkit_add_kernel)
// follows the same conditions.
#if defined(__x86_64__) && !TEXTKIT_PORTABLE
#define LEXORIN_KERNELS_X86 1
#else
#define LEXORIN_KERNELS_X86 0
#endif
#if defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && !TEXTKIT_PORTABLE
#define LEXORIN_KERNELS_NEON 1
#else
#define LEXORIN_KERNELS_NEON 0
#endif

namespace PX482 {
namespace detail {

// What the chunk walks (ChunkWalk.h) carry from one run of chunks to the
// next. `run` is the length so far of the word that runs on past the last
// chunk walked (0 when that chunk ended in white space); `open` is 1 when
// such a word runs on, for the walks that need no length.
//
// Counts and lengths are kept in 64 bits whatever size_t is: on a 32-bit
// build a file can hold more than 2^32 words, or a word of 4 GiB or more,
// and a size_t would wrap round to a small number. They meet size_t only
// where a query hands them back (ClampToSize, AddClamped).

// GetInfo: the word count and the shortest and longest length.
struct InfoTally {
    std::uint64_t count;
    std::uint64_t shortest;
    std::uint64_t longest;
    std::uint64_t run;
};

// WordLengths: slots[n] grows by 1 for each word of n <= limit bytes, and
// stops at SIZE_MAX.
struct LengthTally {
    std::size_t* slots;
    std::size_t limit;
    std::uint64_t run;
};

// WordsStartingWith: the words whose first byte is `lower` or `upper`.
struct FirstTally {
    std::uint64_t matches;
    std::uint64_t open;
    unsigned char lower;
    unsigned char upper;
};

// SpellCheck and AcronymToWord: the search for the first word whose first
// byte, folded and XORed with `flip`, is `least` or more.
struct SkipState {
    std::uint64_t open;
    unsigned char least;
    unsigned char flip;
};

// Private to each file that uses them, as the walks of ChunkWalk.h are: the
// kernel files compile them for their own instruction set.
namespace {

// `value` as a size_t, or SIZE_MAX when it does not fit (only on a 32-bit
// build): "at least this many", where the value cut to size_t would say
// something small.
inline std::size_t ClampToSize(std::uint64_t value)
{
    const std::size_t narrow = static_cast<std::size_t>(value);
    return narrow == value ? narrow : SIZE_MAX;
}

// count += n, stopping at SIZE_MAX: a count that a caller's size_t holds
// stays there rather than wrap round to 0.
inline void AddClamped(std::size_t& count, std::uint64_t n)
{
    const std::size_t room = SIZE_MAX - count;
    count = n > room ? SIZE_MAX : count + static_cast<std::size_t>(n);
}

} // namespace

using ScanKernelFn = void (*)(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);
using InfoChunksFn = void (*)(const unsigned char* p, std::size_t chunks, InfoTally& tally);
using LengthChunksFn = void (*)(const unsigned char* p, std::size_t chunks, LengthTally& tally);
using FirstChunksFn = void (*)(const unsigned char* p, std::size_t chunks, FirstTally& tally);
// Returns the offset from p of that first word's start, or 64 * chunks when
// no word starting in these chunks qualifies (`state` then moves on).
using SkipChunksFn = std::size_t (*)(const unsigned char* p, std::size_t chunks, SkipState& state);

// One instruction set's kernel: the white-space masks, which the word
// splitter (WordSplitter.h) cuts into words, and the chunk walks of the
// queries that need less than every word.
struct ScanKernel {
    const char* name; // "plain", "sse2", "avx2", "avx512" or "neon"
    ScanKernelFn fn;
    InfoChunksFn info;
    LengthChunksFn lengths;
    FirstChunksFn first;
    SkipChunksFn skip;
};

#define LEXORIN_DECLARE_KERNEL(Name)                                                               \
    void ScanMasks##Name(const unsigned char* p, std::size_t chunks, std::uint64_t* masks);        \
    void InfoChunks##Name(const unsigned char* p, std::size_t chunks, InfoTally& tally);           \
    void LengthChunks##Name(const unsigned char* p, std::size_t chunks, LengthTally& tally);       \
    void FirstChunks##Name(const unsigned char* p, std::size_t chunks, FirstTally& tally);         \
    std::size_t SkipChunks##Name(const unsigned char* p, std::size_t chunks, SkipState& state)

#define LEXORIN_KERNEL(label, Name)                                                                \
    ScanKernel                                                                                     \
    {                                                                                              \
        label, ScanMasks##Name, InfoChunks##Name, LengthChunks##Name, FirstChunks##Name,           \
            SkipChunks##Name                                                                       \
    }

LEXORIN_DECLARE_KERNEL(Plain);
#if LEXORIN_KERNELS_X86
LEXORIN_DECLARE_KERNEL(Sse2);
LEXORIN_DECLARE_KERNEL(Avx2);
// The "avx512" kernel is the AVX2 one but for WordLengths' walk.
void LengthChunksAvx512(const unsigned char* p, std::size_t chunks, LengthTally& tally);
#endif
#if LEXORIN_KERNELS_NEON
LEXORIN_DECLARE_KERNEL(Neon);
#endif

// The kernels, in order: one slot for the plain twin and one for each kernel
// that the conditions above build, so that the list is as long as the build
// needs. A kernel added without its slot stops the first run that lists it,
// loudly, rather than write past the end.
struct KernelList {
    static constexpr std::size_t kCapacity = 1 + 3 * LEXORIN_KERNELS_X86 + LEXORIN_KERNELS_NEON;
    ScanKernel items[kCapacity];
    std::size_t count;

    void add(const ScanKernel& k)
    {
        if (count == kCapacity)
            std::abort();
        items[count++] = k;
    }
    const ScanKernel* begin() const
    {
        return items;
    }
    const ScanKernel* end() const
    {
        return items + count;
    }
    std::size_t size() const
    {
        return count;
    }
    const ScanKernel& front() const
    {
        return items[0];
    }
    const ScanKernel& back() const
    {
        return items[count - 1];
    }
};

// The kernels this build has and this processor runs: "plain" first, the
// preferred one last. The processor is asked once, at the first call. The
// tests and fuzzers run every one of them.
const KernelList& UsableKernels();

// The preferred kernel, the last of UsableKernels(); every query reuses it.
const ScanKernel& ChosenKernel();

} // namespace detail
} // namespace PX482

#endif // LEXORIN_SCANKERNEL_H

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
#include <vector>

// The vector kernels this build has. TEXTKIT_PORTABLE=1 leaves only the plain
// one; x86-64 always has SSE2 and may have AVX2 (asked of the processor at
// run time); 64-bit ARM always has NEON.
#if !TEXTKIT_PORTABLE && (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define LEXORIN_KERNELS_X86 1
#else
#define LEXORIN_KERNELS_X86 0
#endif
#if !TEXTKIT_PORTABLE && defined(__aarch64__)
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

// The kernels this build has and this processor runs: "plain" first, the
// preferred one last. The tests and fuzzers run every one of them.
std::vector<ScanKernel> UsableKernels();

// The preferred kernel, the last of UsableKernels(). The processor is asked
// once, at the first call; every query after that reuses the answer.
const ScanKernel& ChosenKernel();

} // namespace detail
} // namespace PX482

#endif // LEXORIN_SCANKERNEL_H

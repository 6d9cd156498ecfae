// Internal to Lexorin (not installed): the dictionary word scanner.
//
// The queries need the words of the dictionary exactly as formatted string
// extraction (`stream >> word` in the classic locale) would give them, but
// extracting word by word through a stream is slow. So the file is read in
// large blocks and the blocks are split here by hand, 64 bytes at a time: a
// vector kernel turns each 64-byte chunk into a bit mask of its white-space
// bytes, the word starts and ends fall out of that mask with a shift, and the
// words are then walked with bit scans. Everything is inline so that the
// per-word step of each query is compiled into that walk, and so that the
// tests and fuzzers can drive the scanner, and each kernel, directly.
//
// Kernels: SSE2 on x86-64 (always there), AVX2 on x86-64 when the processor
// has it (checked at run time), NEON on 64-bit ARM, and a plain C++ one that
// every build has. Defining TEXTKIT_PORTABLE leaves only the plain one.
#ifndef LEXORIN_WORDSCANNER_H
#define LEXORIN_WORDSCANNER_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#if !TEXTKIT_PORTABLE && (defined(__GNUC__) || defined(__clang__)) && \
    defined(__x86_64__) && defined(__SSE2__)
#define LEXORIN_SCAN_SSE2 1
#define LEXORIN_SCAN_AVX2 1
#include <immintrin.h>
#elif !TEXTKIT_PORTABLE && defined(__aarch64__) && defined(__ARM_NEON)
#define LEXORIN_SCAN_NEON 1
#include <arm_neon.h>
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LEXORIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define LEXORIN_ALWAYS_INLINE inline
#endif

namespace PX482 {
namespace detail {

// A count handed back through an int saturates at INT_MAX: a dictionary with
// more matching words than that must not come back as a negative number.
inline int ClampToInt(unsigned long long count)
{
    return count > static_cast<unsigned long long>(INT_MAX) ? INT_MAX
                                                             : static_cast<int>(count);
}

// The classic white-space set: blank, \t, \n, \v, \f and \r. A mask tested by
// shifting avoids a table and keeps the test free of branches.
inline bool IsWhiteSpace(unsigned char c)
{
    return c <= 32 && ((0x100003E00ULL >> c) & 1u) != 0;
}

// Index of the lowest set bit; `bits` is not 0.
LEXORIN_ALWAYS_INLINE unsigned LowestBit(std::uint64_t bits)
{
#if defined(__GNUC__) || defined(__clang__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    unsigned n = 0;
    for (; (bits & 1) == 0; bits >>= 1)
        ++n;
    return n;
#endif
}

// ------------------------------------------------------------------ kernels
//
// Each kernel maps the 64 bytes at p to a mask whose bit i is set when p[i]
// is white space. They differ only in how many bytes one instruction sees.

enum class ScanKernel { kPortable, kSse2, kAvx2, kNeon };

inline const char* KernelName(ScanKernel kernel)
{
    switch (kernel) {
    case ScanKernel::kSse2:
        return "sse2";
    case ScanKernel::kAvx2:
        return "avx2";
    case ScanKernel::kNeon:
        return "neon";
    case ScanKernel::kPortable:
        break;
    }
    return "portable";
}

// Plain C++: eight bytes per 64-bit word, byte i of memory in bits 8i to
// 8i + 7 whatever the machine's byte order. Every test works on the low seven
// bits, so no carry crosses from one byte into the next; the bytes from 0x80
// up are white space never.
LEXORIN_ALWAYS_INLINE std::uint64_t PortableMask8(const unsigned char* p)
{
    std::uint64_t x = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&x, p, sizeof x);
#else
    for (unsigned j = 0; j < 8; ++j)
        x |= static_cast<std::uint64_t>(p[j]) << (8 * j);
#endif
    const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t highs = 0x8080808080808080ULL;
    const std::uint64_t x7 = x & low7;
    const std::uint64_t not_blank = ((x7 ^ 0x2020202020202020ULL) + low7) & highs;
    const std::uint64_t from9 = x7 + 0x7777777777777777ULL;  // high bit: x7 >= 9
    const std::uint64_t from14 = x7 + 0x7272727272727272ULL; // high bit: x7 >= 14
    const std::uint64_t white = (~not_blank | (from9 & ~from14)) & ~x & highs;
    // Gathers the eight high bits, byte i's to bit i.
    return ((white >> 7) * 0x0102040810204080ULL) >> 56;
}

LEXORIN_ALWAYS_INLINE std::uint64_t PortableMask(const unsigned char* p)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; i += 8)
        mask |= PortableMask8(p + i) << i;
    return mask;
}

#if LEXORIN_SCAN_SSE2
// SSE2 compares bytes as signed values only. Adding 119 moves the bytes 9 to
// 13 (and only those) onto -128 to -124, the five lowest signed values, so
// one compare finds them; the blank is one more compare.
LEXORIN_ALWAYS_INLINE std::uint64_t Sse2Mask16(const unsigned char* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i moved = _mm_add_epi8(v, _mm_set1_epi8(119));
    const __m128i controls = _mm_cmpgt_epi8(_mm_set1_epi8(-123), moved);
    const __m128i blanks = _mm_cmpeq_epi8(v, _mm_set1_epi8(32));
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(controls, blanks)));
}

LEXORIN_ALWAYS_INLINE std::uint64_t Sse2Mask(const unsigned char* p)
{
    return Sse2Mask16(p) | Sse2Mask16(p + 16) << 16 | Sse2Mask16(p + 32) << 32 |
           Sse2Mask16(p + 48) << 48;
}
#endif

#if LEXORIN_SCAN_AVX2
// One table look-up per byte: the table, indexed by the low four bits, holds
// the only white-space byte with those low bits (32 for 0, 9 to 13 for
// themselves) and 0 elsewhere. A byte is white space when the look-up gives
// it back; bytes from 0x80 up look up 0, and 0 itself looks up 32.
__attribute__((target("avx2"))) inline std::uint64_t Avx2Mask(const unsigned char* p)
{
    const __m256i table = _mm256_setr_epi8(32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0,
                                           32, 0, 0, 0, 0, 0, 0, 0, 0, 9, 10, 11, 12, 13, 0, 0);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const std::uint64_t low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, a), a)));
    const std::uint64_t high = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(table, b), b)));
    return low | high << 32;
}

// The CPU check is set up by a constructor of the compiler's run-time
// library; the explicit set-up (which returns at once once done) keeps the
// answer right for a query made by another library's constructor.
inline bool CpuHasAvx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

#if LEXORIN_SCAN_NEON
LEXORIN_ALWAYS_INLINE uint8x16_t NeonWhite16(const unsigned char* p)
{
    const uint8x16_t v = vld1q_u8(p);
    const uint8x16_t controls = vcleq_u8(vsubq_u8(v, vdupq_n_u8(9)), vdupq_n_u8(4));
    return vorrq_u8(controls, vceqq_u8(v, vdupq_n_u8(32)));
}

// NEON has no byte mask move: each byte keeps its own bit of a byte and
// pairwise additions fold sixteen bytes into two, four times over.
LEXORIN_ALWAYS_INLINE std::uint64_t NeonMask(const unsigned char* p)
{
    static const std::uint8_t kBits[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                           1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t bits = vld1q_u8(kBits);
    const uint8x16_t t0 = vandq_u8(NeonWhite16(p), bits);
    const uint8x16_t t1 = vandq_u8(NeonWhite16(p + 16), bits);
    const uint8x16_t t2 = vandq_u8(NeonWhite16(p + 32), bits);
    const uint8x16_t t3 = vandq_u8(NeonWhite16(p + 48), bits);
    uint8x16_t sum = vpaddq_u8(vpaddq_u8(t0, t1), vpaddq_u8(t2, t3));
    sum = vpaddq_u8(sum, sum);
    return vgetq_lane_u64(vreinterpretq_u64_u8(sum), 0);
}
#endif

// The kernels this build has and this processor runs, the portable one
// first. The tests and fuzzers run every one of them.
inline std::vector<ScanKernel> AvailableKernels()
{
    std::vector<ScanKernel> kernels(1, ScanKernel::kPortable);
#if LEXORIN_SCAN_SSE2
    kernels.push_back(ScanKernel::kSse2);
#endif
#if LEXORIN_SCAN_AVX2
    if (CpuHasAvx2())
        kernels.push_back(ScanKernel::kAvx2);
#endif
#if LEXORIN_SCAN_NEON
    kernels.push_back(ScanKernel::kNeon);
#endif
    return kernels;
}

// The fastest kernel this build has and this processor runs.
inline ScanKernel BestKernel()
{
#if LEXORIN_SCAN_AVX2
    if (CpuHasAvx2())
        return ScanKernel::kAvx2;
#endif
#if LEXORIN_SCAN_SSE2
    return ScanKernel::kSse2;
#elif LEXORIN_SCAN_NEON
    return ScanKernel::kNeon;
#else
    return ScanKernel::kPortable;
#endif
}

// The white-space mask of the 64 bytes at p, by the given kernel; a kernel
// this build or processor lacks falls back to the portable one.
inline std::uint64_t WhiteSpaceMask(ScanKernel kernel, const unsigned char* p)
{
    switch (kernel) {
#if LEXORIN_SCAN_SSE2
    case ScanKernel::kSse2:
        return Sse2Mask(p);
#endif
#if LEXORIN_SCAN_AVX2
    case ScanKernel::kAvx2:
        if (CpuHasAvx2())
            return Avx2Mask(p);
        break;
#endif
#if LEXORIN_SCAN_NEON
    case ScanKernel::kNeon:
        return NeonMask(p);
#endif
    default:
        break;
    }
    return PortableMask(p);
}

// ------------------------------------------------------------ the word walk

// Where the walk through one block stands between two chunks.
struct WalkState {
    std::uint64_t carry; // 1 when the byte before the chunk was white space
    std::size_t start;   // where the open word began
    bool open;           // a word began and has not ended yet
};

// Walks the words of one 64-byte chunk at base + offset, given its
// white-space mask. A word starts at a byte that is not white space after one
// that is; it ends at the first white-space byte after its start. Starts and
// ends alternate, so the k-th start of the chunk pairs with the k-th end
// once the word still open from an earlier chunk has taken the first end.
// `valid` clears the end that the padding after a short last chunk would
// give the last word. Returns false when the visitor asked to stop.
template <class Visit>
LEXORIN_ALWAYS_INLINE bool WalkChunk(std::uint64_t white, std::uint64_t valid,
                                     const unsigned char* base, std::size_t offset,
                                     WalkState& state, Visit& visit)
{
    const std::uint64_t before = (white << 1) | state.carry;
    state.carry = white >> 63;
    std::uint64_t starts = ~white & before;
    std::uint64_t ends = white & ~before & valid;
    if (state.open) {
        if (ends == 0)
            return true; // the word goes on through this whole chunk
        const std::size_t end = offset + LowestBit(ends);
        ends &= ends - 1;
        state.open = false;
        if (!visit(reinterpret_cast<const char*>(base + state.start), end - state.start))
            return false;
    }
    // Every end left has its start before it; a start left over after the
    // last end is the word that runs on into the next chunk.
    while (ends != 0) {
        const std::size_t start = offset + LowestBit(starts);
        const std::size_t end = offset + LowestBit(ends);
        starts &= starts - 1;
        ends &= ends - 1;
        if (!visit(reinterpret_cast<const char*>(base + start), end - start))
            return false;
    }
    if (starts != 0) {
        state.open = true;
        state.start = offset + LowestBit(starts);
    }
    return true;
}

// The walk loops below run a copy of the visitor held in a local, where the
// compiler can keep the visitor's own counters in registers instead of going
// to memory for every word, and hand the copy's state back at the end. A
// visitor that cannot be assigned (a lambda) is handed nothing back: such a
// visitor must keep its state behind references, which the copy shares.
template <class Visit>
LEXORIN_ALWAYS_INLINE typename std::enable_if<std::is_copy_assignable<Visit>::value>::type
StoreBack(Visit& to, const Visit& from)
{
    to = from;
}

template <class Visit>
LEXORIN_ALWAYS_INLINE typename std::enable_if<!std::is_copy_assignable<Visit>::value>::type
StoreBack(Visit&, const Visit&)
{
}

// The whole 64-byte chunks at base, walked with one kernel. Each kernel has
// its own loop so that its mask code is compiled into it: the AVX2 loop has
// to carry the AVX2 target itself for that. The state lives in a local copy
// while the loop runs, where the compiler can keep it in registers.
template <class Visit>
inline bool WalkPortable(const unsigned char* base, std::size_t chunks, WalkState& state,
                         Visit& visit)
{
    WalkState s = state;
    Visit v(visit);
    bool more = true;
    for (std::size_t i = 0; more && i < chunks; ++i)
        more = WalkChunk(PortableMask(base + 64 * i), ~0ULL, base, 64 * i, s, v);
    StoreBack(visit, v);
    state = s;
    return more;
}

#if LEXORIN_SCAN_SSE2
template <class Visit>
inline bool WalkSse2(const unsigned char* base, std::size_t chunks, WalkState& state,
                     Visit& visit)
{
    WalkState s = state;
    Visit v(visit);
    bool more = true;
    for (std::size_t i = 0; more && i < chunks; ++i)
        more = WalkChunk(Sse2Mask(base + 64 * i), ~0ULL, base, 64 * i, s, v);
    StoreBack(visit, v);
    state = s;
    return more;
}
#endif

#if LEXORIN_SCAN_AVX2
template <class Visit>
__attribute__((target("avx2"))) bool WalkAvx2(const unsigned char* base, std::size_t chunks,
                                              WalkState& state, Visit& visit)
{
    WalkState s = state;
    Visit v(visit);
    bool more = true;
    for (std::size_t i = 0; more && i < chunks; ++i)
        more = WalkChunk(Avx2Mask(base + 64 * i), ~0ULL, base, 64 * i, s, v);
    StoreBack(visit, v);
    state = s;
    return more;
}
#endif

#if LEXORIN_SCAN_NEON
template <class Visit>
inline bool WalkNeon(const unsigned char* base, std::size_t chunks, WalkState& state,
                     Visit& visit)
{
    WalkState s = state;
    Visit v(visit);
    bool more = true;
    for (std::size_t i = 0; more && i < chunks; ++i)
        more = WalkChunk(NeonMask(base + 64 * i), ~0ULL, base, 64 * i, s, v);
    StoreBack(visit, v);
    state = s;
    return more;
}
#endif

// Splits a byte stream, handed over in blocks of any size, into words. A word
// that runs over the end of a block is kept until the block that ends it
// arrives, so the only memory that grows is that of the longest word.
//
// The visitor is called as visit(const char* word, std::size_t size) and
// returns false to stop the scan; the pointer is valid during the call only.
class WordSplitter {
public:
    explicit WordSplitter(ScanKernel kernel = BestKernel()) : kernel_(kernel) {}

    // Splits block[0, size); the block is only read. Returns false when the
    // visitor asked to stop.
    template <class Visit>
    bool Feed(const char* block, std::size_t size, Visit& visit)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(block);
        if (!pending_.empty()) {
            // The word that the last block cut short ends at the first white
            // space here, if there is any.
            const std::size_t end = FindWhiteSpace(p, size);
            pending_.append(block, end);
            if (end == size)
                return true;
            const bool more = visit(pending_.data(), pending_.size());
            pending_.clear();
            if (!more)
                return false;
            p += end;
            size -= end;
        }
        // Here the block starts at white space, or at the start of a word.
        WalkState state = {1, 0, false};
        const std::size_t chunks = size / 64;
        bool more = true;
        switch (kernel_) {
#if LEXORIN_SCAN_SSE2
        case ScanKernel::kSse2:
            more = WalkSse2(p, chunks, state, visit);
            break;
#endif
#if LEXORIN_SCAN_AVX2
        case ScanKernel::kAvx2:
            more = CpuHasAvx2() ? WalkAvx2(p, chunks, state, visit)
                                : WalkPortable(p, chunks, state, visit);
            break;
#endif
#if LEXORIN_SCAN_NEON
        case ScanKernel::kNeon:
            more = WalkNeon(p, chunks, state, visit);
            break;
#endif
        default:
            more = WalkPortable(p, chunks, state, visit);
            break;
        }
        if (!more)
            return false;
        // The last, short chunk is copied out with blanks after it, so that
        // no kernel reads past the block.
        const std::size_t done = 64 * chunks;
        const std::size_t rest = size - done;
        if (rest != 0) {
            unsigned char chunk[64];
            std::memcpy(chunk, p + done, rest);
            std::memset(chunk + rest, ' ', 64 - rest);
            const std::uint64_t white = WhiteSpaceMask(kernel_, chunk);
            if (!WalkChunk(white, (1ULL << rest) - 1, p, done, state, visit))
                return false;
        }
        if (state.open)
            pending_.assign(reinterpret_cast<const char*>(p + state.start), size - state.start);
        return true;
    }

    // The input has ended: hands over the word that ran up to its end, if
    // any. Returns false when the visitor asked to stop.
    template <class Visit>
    bool Finish(Visit& visit)
    {
        if (pending_.empty())
            return true;
        const bool more = visit(pending_.data(), pending_.size());
        pending_.clear();
        return more;
    }

private:
    // The index of the first white-space byte in p[0, size), or size. Only a
    // word that crosses a block edge comes here, so 64 bytes at a time with
    // the portable mask are plenty.
    static std::size_t FindWhiteSpace(const unsigned char* p, std::size_t size)
    {
        std::size_t i = 0;
        for (; size - i >= 64; i += 64) {
            const std::uint64_t white = PortableMask(p + i);
            if (white != 0)
                return i + LowestBit(white);
        }
        while (i < size && !IsWhiteSpace(p[i]))
            ++i;
        return i;
    }

    ScanKernel kernel_;
    std::string pending_;
};

// One pass over a dictionary file, read in large blocks with stdio.
class DictionaryReader {
public:
    static const std::size_t kDefaultBlock = 256 * 1024;

    explicit DictionaryReader(std::size_t block = kDefaultBlock,
                              ScanKernel kernel = BestKernel())
        : block_(block == 0 ? 1 : block), kernel_(kernel), file_(nullptr), size_(0)
    {
    }

    ~DictionaryReader()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }

    DictionaryReader(const DictionaryReader&) = delete;
    DictionaryReader& operator=(const DictionaryReader&) = delete;

    // Opens the file and reads its first block. Returns false when the file
    // cannot be opened, or when it opens but the very first read fails: that
    // is what a directory does, and such a path holds no dictionary. An empty
    // regular file opens fine and simply has no words.
    bool Open(const std::string& path)
    {
        file_ = std::fopen(path.c_str(), "rb");
        if (file_ == nullptr)
            return false;
        // Every read asks for a whole block, so stdio's own buffer would only
        // add a copy.
        std::setvbuf(file_, nullptr, _IONBF, 0);
        buffer_.reset(new char[block_]);
        size_ = std::fread(buffer_.get(), 1, block_, file_);
        if (size_ == 0 && std::ferror(file_) != 0) {
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        return true;
    }

    // Calls visit(word, size) for each word in file order until it returns
    // false or the file ends; `visit` then holds the visitor's final state.
    // A read that fails ends the scan exactly as the end of the file would,
    // the word it cut short included.
    template <class Visit>
    void ForEachWord(Visit&& visit)
    {
        WordSplitter splitter(kernel_);
        for (;;) {
            if (!splitter.Feed(buffer_.get(), size_, visit))
                return;
            // fread comes back short only at the end of the file or on error.
            if (size_ < block_)
                break;
            size_ = std::fread(buffer_.get(), 1, block_, file_);
            if (size_ == 0)
                break;
        }
        splitter.Finish(visit);
    }

private:
    std::size_t block_;
    ScanKernel kernel_;
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
};

} // namespace detail
} // namespace PX482

#endif // LEXORIN_WORDSCANNER_H

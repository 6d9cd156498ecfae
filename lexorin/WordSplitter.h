// Internal to Lexorin (not installed): the word splitter, which cuts the bytes
// of a dictionary into words.
//
// The queries need the words of the dictionary exactly as formatted string
// extraction (`stream >> word` in the classic locale) would give them, but
// extracting word by word through a stream is slow. So a scan kernel
// (ScanKernel.h) turns each whole block into white-space masks, one 64-bit
// mask per 64 bytes, and the word starts and ends fall out of those masks with
// a shift. The walk below is inline so that each query's per-word step is
// compiled into it. DictionaryReader.h feeds it the blocks of a file.
#ifndef LEXORIN_WORDSPLITTER_H
#define LEXORIN_WORDSPLITTER_H

#include "ScanKernel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#if defined(__GNUC__) || defined(__clang__)
#define LEXORIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define LEXORIN_ALWAYS_INLINE inline
#endif

namespace PX482 {
namespace detail {

// The classic white-space set: blank, \t, \n, \v, \f and \r. A mask tested by
// shifting avoids a table and keeps the test free of branches.
inline bool IsWhiteSpace(unsigned char c)
{
    return c <= 32 && ((0x100003E00ULL >> c) & 1u) != 0;
}

// Copies the `size` (< 64) bytes at p to `last` and fills it up with
// blanks: a short last chunk that a kernel can read whole.
void PadChunk(const unsigned char* p, std::size_t size, unsigned char (&last)[64]);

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

// For each byte value, the positions of its set bits in increasing order,
// the k-th in bits 8k to 8k + 7 (unused slots 0), and how many there are.
struct EdgeTable {
    std::uint64_t positions[256];
    std::uint8_t counts[256];
};

constexpr EdgeTable MakeEdgeTable()
{
    EdgeTable table {};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (value & (1u << bit))
                table.positions[value] |= static_cast<std::uint64_t>(bit) << (8 * n++);
        table.counts[value] = static_cast<std::uint8_t>(n);
    }
    return table;
}

inline constexpr EdgeTable kEdgeTable = MakeEdgeTable();

// One byte of Flatten's mask, the one at bit j: its positions from the
// table, moved up by adding the byte's place to all eight at once, stored
// whole (the compiler joins the eight byte stores into one).
LEXORIN_ALWAYS_INLINE void FlattenByte(
    std::uint64_t bits, unsigned j, std::uint64_t offsets, std::uint8_t* out, std::size_t& n)
{
    const unsigned byte = static_cast<unsigned>(bits >> j) & 0xFF;
    const std::uint64_t eight = kEdgeTable.positions[byte] + offsets;
    std::uint8_t* to = out + n;
    for (unsigned k = 0; k < 8; ++k)
        to[k] = static_cast<std::uint8_t>(eight >> (8 * k));
    n += kEdgeTable.counts[byte];
}

// Appends the positions of the set bits of `bits`, each plus `offset`, to
// out[n...] in increasing order, and advances n. Eight slots are written for
// every byte of the mask whatever its bits, so that no branch depends on the
// words; the slots past the real ones are overwritten later. `out` needs
// room for 8 slots past the last one, and offset + 63 must fit a byte. The
// bytes are written out one by one, so that every shift is a constant.
LEXORIN_ALWAYS_INLINE void Flatten(
    std::uint64_t bits, unsigned offset, std::uint8_t* out, std::size_t& n)
{
    const std::uint64_t ones = 0x0101010101010101ULL;
    const std::uint64_t offsets = ones * offset;
    FlattenByte(bits, 0, offsets, out, n);
    FlattenByte(bits, 8, offsets + ones * 8, out, n);
    FlattenByte(bits, 16, offsets + ones * 16, out, n);
    FlattenByte(bits, 24, offsets + ones * 24, out, n);
    FlattenByte(bits, 32, offsets + ones * 32, out, n);
    FlattenByte(bits, 40, offsets + ones * 40, out, n);
    FlattenByte(bits, 48, offsets + ones * 48, out, n);
    FlattenByte(bits, 56, offsets + ones * 56, out, n);
}

// The walk loop runs a copy of the visitor held in a local, where the
// compiler can keep the visitor's own counters in registers instead of going
// to memory for every word, and hands the copy's state back at the end. A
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

// How many leading bytes of a word the visitor needs to see: its answer to
// visit.Keep(first byte) where it has that member, else the whole word.
template <class Visit>
LEXORIN_ALWAYS_INLINE auto KeepOf(const Visit& visit, unsigned char first, int)
    -> decltype(static_cast<std::size_t>(visit.Keep(first)))
{
    return visit.Keep(first);
}

template <class Visit> LEXORIN_ALWAYS_INLINE std::size_t KeepOf(const Visit&, unsigned char, long)
{
    return static_cast<std::size_t>(-1);
}

// Splits a byte stream, handed over in blocks of any size, into words.
//
// The visitor is called as visit(const char* word, std::size_t size) and
// returns false to stop the scan; the pointer is valid during the call only.
// A word inside one block is handed over where it lies. A word that runs
// over the end of a block has to be held until the block that ends it
// arrives; of such a word only the first visit.Keep(first byte) bytes are
// held (the whole word for a visitor without Keep), and `size` is still its
// full length, or SIZE_MAX for a word longer than that (only on a 32-bit
// build): a visitor must look at no more than `size` and Keep allow. So a
// query that needs only a word's length, its first byte or its first few
// bytes holds no more than that of a word of any length.
class WordSplitter {
public:
    explicit WordSplitter(const ScanKernel& kernel = ChosenKernel())
        : kernel_(kernel)
    {
    }

    // Splits block[0, size); the block is only read. Returns false when the
    // visitor asked to stop.
    template <class Visit> bool Feed(const char* block, std::size_t size, Visit& visit)
    {
        if (size == 0)
            return true;
        const std::size_t chunks = Masks(block, size);
        std::uint64_t* masks = masks_.data();
        std::size_t from = 0; // the first chunk left to walk
        if (pending_open_) {
            // The word that the last block cut short ends at the first white
            // space here, if there is any. The padding after a short last
            // chunk is white space too, so an end found there is no end.
            while (from < chunks && masks[from] == 0)
                ++from;
            const std::size_t end = from < chunks ? 64 * from + LowestBit(masks[from]) : size;
            const std::size_t piece = end < size ? end : size;
            Hold(block, piece);
            pending_size_ += piece;
            if (end >= size)
                return true;
            const bool more = visit(pending_.data(), ClampToSize(pending_size_));
            Release();
            if (!more)
                return false;
            // The walk then starts as after white space, at that end.
            masks[from] |= (1ULL << (end % 64)) - 1;
        }
        Visit local(visit);
        const bool more = Walk(block, size, from, chunks, local);
        StoreBack(visit, local);
        return more;
    }

    // The input has ended: hands over the word that ran up to its end, if
    // any. Returns false when the visitor asked to stop.
    template <class Visit> bool Finish(Visit& visit)
    {
        if (!pending_open_)
            return true;
        const bool more = visit(pending_.data(), ClampToSize(pending_size_));
        Release();
        return more;
    }

private:
    // The masks are turned into word positions this many chunks at a time,
    // so that a position within the batch fits a byte.
    static const std::size_t kBatch = 4;

    // Fills masks_ for block[0, size) and returns the number of chunks. The
    // last, short chunk is copied out with blanks after it, so that no kernel
    // reads past the block.
    std::size_t Masks(const char* block, std::size_t size);

    // Walks the words of the chunks from `from` on; every byte before chunk
    // `from` counts as white space. The bytes where white space turns into a
    // word or back (a word's start, and its end: the white space after it)
    // alternate, so after the first of a batch has closed a word still open
    // from the batch before, they pair up as start and end.
    template <class Visit>
    bool Walk(
        const char* block, std::size_t size, std::size_t from, std::size_t chunks, Visit& visit)
    {
        std::uint8_t edges[kBatch * 64 + 8];
        const std::uint64_t* masks = masks_.data();
        std::uint64_t carry = 1; // 1 when the byte before the chunk was white space
        bool open = false;       // a word began and has not ended yet
        std::size_t open_start = 0;
        for (std::size_t batch = from; batch < chunks; batch += kBatch) {
            const std::size_t n = chunks - batch < kBatch ? chunks - batch : kBatch;
            std::size_t count = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint64_t white = masks[batch + k];
                Flatten(
                    white ^ ((white << 1) | carry), static_cast<unsigned>(64 * k), edges, count);
                carry = white >> 63;
            }
            const std::size_t at = 64 * batch;
            // The blanks that pad a short last chunk end the word before
            // them; only the last edge can lie there.
            if (count != 0 && at + edges[count - 1] >= size)
                --count;
            std::size_t i = 0;
            if (open) {
                if (count == 0)
                    continue; // the word goes on through this whole batch
                open = false;
                i = 1;
                if (!visit(block + open_start, at + edges[0] - open_start))
                    return false;
            }
            const char* base = block + at;
            const std::uint8_t* edge = edges + i;
            const std::uint8_t* const pairs_end = edge + ((count - i) & ~std::size_t(1));
            for (; edge != pairs_end; edge += 2)
                if (!visit(base + edge[0], static_cast<unsigned>(edge[1]) - edge[0]))
                    return false;
            if (((count - i) & 1) != 0) {
                open = true;
                open_start = at + edge[0];
            }
        }
        if (open) {
            const std::size_t keep =
                KeepOf(visit, static_cast<unsigned char>(block[open_start]), 0);
            keep_ = keep == 0 ? 1 : keep;
            pending_open_ = true;
            pending_size_ = 0;
            Hold(block + open_start, size - open_start);
            pending_size_ = size - open_start;
        }
        return true;
    }

    // Adds text[0, size), the next piece of the word being held, as far as
    // the visitor wants it kept.
    void Hold(const char* text, std::size_t size)
    {
        const std::size_t room = keep_ - pending_.size();
        pending_.append(text, size < room ? size : room);
    }

    // The held word has been handed over. A word held at length gives its
    // memory back at once: it would otherwise stay taken until the query ends.
    void Release()
    {
        pending_open_ = false;
        if (pending_.capacity() > kKeepCapacity)
            std::string().swap(pending_);
        else
            pending_.clear();
    }

    static const std::size_t kKeepCapacity = 4096;

    // A test probe makes the held word run on near 4 GiB, which no test
    // could feed.
    friend struct WordSplitterProbe;

    ScanKernel kernel_;
    std::vector<std::uint64_t> masks_;
    std::string pending_; // the first keep_ bytes of the word held
    // The held word's full length so far, in 64 bits: on a 32-bit build a
    // word can run on past 4 GiB.
    std::uint64_t pending_size_ = 0;
    std::size_t keep_ = 0;      // how much of it the visitor needs
    bool pending_open_ = false; // a word ran over the end of the last block
};

} // namespace detail
} // namespace PX482

#endif // LEXORIN_WORDSPLITTER_H

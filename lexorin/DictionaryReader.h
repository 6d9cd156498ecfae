// Internal to Lexorin (not installed): the dictionary reader, one pass over a
// dictionary file in large blocks.
//
// Every query opens the file afresh and reads it once from the start. The
// reader hands its blocks either to the word splitter (WordSplitter.h), for
// the queries that look at words one by one, or straight to a kernel's chunk
// walks (ChunkWalk.h), for those that need only counts or first bytes.
#ifndef LEXORIN_DICTIONARYREADER_H
#define LEXORIN_DICTIONARYREADER_H

#include "ScanKernel.h"
#include "WordSplitter.h"

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace PX482 {
namespace detail {

// One pass over a dictionary file, read in large blocks with stdio.
class DictionaryReader {
public:
    static const std::size_t kDefaultBlock = 128 * 1024;

    explicit DictionaryReader(
        std::size_t block = kDefaultBlock, const ScanKernel& kernel = ChosenKernel());
    ~DictionaryReader();

    DictionaryReader(const DictionaryReader&) = delete;
    DictionaryReader& operator=(const DictionaryReader&) = delete;

    // Opens the file and reads its first block. Returns false when the file
    // cannot be opened, or when it opens but the very first read fails: that
    // is what a directory does, and such a path holds no dictionary. An empty
    // regular file opens fine and simply has no words.
    bool Open(const std::string& path);

    // Whether a read after the first block failed. The scans below then stop
    // where they are, without the word that the failure cut short, and what
    // they found is only part of the file: a query must not pass it off as
    // its answer.
    bool Failed() const
    {
        return failed_;
    }

    // Calls visit(word, size) for each word in file order until it returns
    // false or the file ends; `visit` then holds the visitor's final state.
    // No query walks every word, so only the tests call this: it is the plain
    // walk that SkipThenForEachWord must match from the first word that
    // counts, and as a template it costs the library nothing it does not use.
    template <class Visit> void ForEachWord(Visit&& visit)
    {
        WordSplitter splitter(kernel_);
        for (;;) {
            if (!splitter.Feed(buffer_.get(), size_, visit))
                return;
            // A block comes back short only at the end of the file; a read
            // cut short by a signal has been resumed, and one that failed
            // comes back empty.
            if (size_ < block_)
                break;
            if (!Read())
                break;
        }
        if (!failed_)
            splitter.Finish(visit);
    }

    // Hands the file to walk(p, chunks) in runs of whole 64-byte chunks,
    // until walk returns false or the file ends. A last, short chunk is
    // copied out with blanks after it: the end of the file ends a word as
    // white space does. Only the last block may be short, so the block size
    // must be a multiple of 64 (kDefaultBlock is).
    template <class Walk> void ForEachChunks(Walk&& walk)
    {
        for (;;) {
            const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_.get());
            const std::size_t whole = size_ / 64;
            if (whole != 0 && !walk(p, whole))
                return;
            if (size_ % 64 != 0) {
                unsigned char last[64];
                PadChunk(p + 64 * whole, size_ % 64, last);
                walk(last, std::size_t(1));
                return;
            }
            if (size_ < block_ || !Read())
                return;
        }
    }

    // SpellCheck's and AcronymToWord's pass. skip(p, chunks), a kernel's
    // SkipChunks with its state bound, passes over the chunks in which no
    // word can matter to the query and gives the offset of the first word
    // that can; from that word on, every word goes to `visit` as ForEachWord
    // hands them over. The block size must be a multiple of 64.
    template <class Skip, class Visit> void SkipThenForEachWord(Skip&& skip, Visit&& visit)
    {
        WordSplitter splitter(kernel_);
        bool walking = false;
        for (;;) {
            std::size_t from = 0;
            if (!walking) {
                from = FirstWordThatCounts(skip);
                walking = from < size_;
            }
            if (walking && !splitter.Feed(buffer_.get() + from, size_ - from, visit))
                return;
            if (size_ < block_ || !Read())
                break;
        }
        if (walking && !failed_)
            splitter.Finish(visit);
    }

private:
    // The offset in the block of the first word that skip lets through, or
    // size_ when there is none.
    template <class Skip> std::size_t FirstWordThatCounts(Skip& skip)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(buffer_.get());
        const std::size_t whole = size_ / 64;
        const std::size_t at = whole != 0 ? skip(p, whole) : 0;
        if (at < 64 * whole)
            return at;
        if (size_ % 64 != 0) {
            unsigned char last[64];
            PadChunk(p + 64 * whole, size_ % 64, last);
            const std::size_t in_last =
                skip(static_cast<const unsigned char*>(last), std::size_t(1));
            if (in_last < 64)
                return 64 * whole + in_last;
        }
        return size_;
    }

    // Reads the next block into buffer_ and size_, resuming reads that a
    // signal interrupted. Returns false when it read nothing: at the end of
    // the file, or when a read failed, which sets failed_ and leaves the
    // block empty, whatever part of it had come in.
    bool Read();

    std::size_t block_;
    ScanKernel kernel_;
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
    bool failed_;
};

} // namespace detail
} // namespace PX482

#endif // LEXORIN_DICTIONARYREADER_H

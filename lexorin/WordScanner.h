// Internal to Lexorin (not installed): the dictionary word scanner.
//
// The queries need the words of the dictionary exactly as formatted string
// extraction (`stream >> word` in the classic locale) would give them, but
// extracting word by word through a stream is slow. So the file is read in
// large blocks and the blocks are split here by hand. Everything is inline so
// that the per-word step of each query is compiled into the splitting loop,
// and so that the tests and fuzzers can drive the scanner directly.
#ifndef LEXORIN_WORDSCANNER_H
#define LEXORIN_WORDSCANNER_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

// Splits a byte stream, handed over in blocks of any size, into words. A word
// that runs over the end of a block is kept until the block that ends it
// arrives, so the only memory that grows is that of the longest word.
//
// The visitor is called as visit(const char* word, std::size_t size) and
// returns false to stop the scan; the pointer is valid during the call only.
class WordSplitter {
public:
    // Splits block[0, size). The byte block[size] must be writable: it is
    // overwritten with a blank, which ends the inner loop without a bounds
    // test. Returns false when the visitor asked to stop.
    template <class Visit>
    bool Feed(char* block, std::size_t size, Visit& visit)
    {
        unsigned char* p = reinterpret_cast<unsigned char*>(block);
        unsigned char* const end = p + size;
        *end = ' ';
        if (!pending_.empty()) {
            unsigned char* const q = SkipWord(p, end);
            pending_.append(reinterpret_cast<const char*>(p),
                            static_cast<std::size_t>(q - p));
            if (q == end)
                return true; // the word goes on in the next block
            const bool more = visit(pending_.data(), pending_.size());
            pending_.clear();
            if (!more)
                return false;
            p = q;
        }
        for (;;) {
            while (p != end && IsWhiteSpace(*p))
                ++p;
            if (p == end)
                return true;
            unsigned char* const first = p;
            p = SkipWord(p, end);
            if (p == end) {
                pending_.assign(reinterpret_cast<const char*>(first),
                                static_cast<std::size_t>(end - first));
                return true;
            }
            if (!visit(reinterpret_cast<const char*>(first),
                       static_cast<std::size_t>(p - first)))
                return false;
        }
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
    // Returns the first white-space byte at or after p, or `end` (where the
    // sentinel blank stands). Words are mostly letters, all above the blank,
    // so eight bytes at a time are first tested for any byte below 33; only
    // such a byte can be white space.
    static unsigned char* SkipWord(unsigned char* p, unsigned char* end)
    {
#if (defined(__GNUC__) || defined(__clang__)) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        const std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t highs = 0x8080808080808080ULL;
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, sizeof x);
            // The lowest flagged byte is exactly the first one below 33:
            // no borrow reaches it from the bytes before it.
            const std::uint64_t low = (x - 33 * ones) & ~x & highs;
            if (low == 0) {
                p += 8;
                continue;
            }
            p += __builtin_ctzll(low) >> 3;
            if (IsWhiteSpace(*p))
                return p;
            ++p; // a control byte inside the word
        }
#endif
        while (!IsWhiteSpace(*p))
            ++p;
        return p;
    }

    std::string pending_;
};

// One pass over a dictionary file, read in large blocks with stdio.
class DictionaryReader {
public:
    static const std::size_t kDefaultBlock = 256 * 1024;

    explicit DictionaryReader(std::size_t block = kDefaultBlock)
        : block_(block == 0 ? 1 : block), file_(nullptr), size_(0)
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
        buffer_.reset(new char[block_ + 1]);
        size_ = std::fread(buffer_.get(), 1, block_, file_);
        if (size_ == 0 && std::ferror(file_) != 0) {
            std::fclose(file_);
            file_ = nullptr;
            return false;
        }
        return true;
    }

    // Calls visit(word, size) for each word in file order until it returns
    // false or the file ends. A read that fails ends the scan exactly as the
    // end of the file would, the word it cut short included.
    template <class Visit>
    void ForEachWord(Visit visit)
    {
        WordSplitter splitter;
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
    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_;
};

} // namespace detail
} // namespace PX482

#endif // LEXORIN_WORDSCANNER_H

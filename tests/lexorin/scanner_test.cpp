// The block scanner must give exactly the words of `stream >> word`. These
// tests compare the two on random bytes, on the real file path and on the
// in-memory splitter, with block sizes small enough that words cross every
// kind of block edge. Every scan kernel that this build has and this machine
// runs (the portable one always) is checked on its own: its white-space masks
// against a byte-by-byte reference, and its words against a plain splitter.
#include <DictionaryScans.h>
#include <Lexorin.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "TempDir.h"

using PX482::detail::ChosenKernel;
using PX482::detail::DictionaryReader;
using PX482::detail::IsWhiteSpace;
using PX482::detail::ScanKernel;
using PX482::detail::UsableKernels;
using PX482::detail::WordSplitter;
using Words = std::vector<std::string>;

namespace {

Words StreamWords(std::istream& in)
{
    Words words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

Words StreamWordsOfFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return StreamWords(in);
}

Words ReaderWords(
    const std::string& path, std::size_t block, const ScanKernel& kernel = ChosenKernel())
{
    Words words;
    DictionaryReader reader(block, kernel);
    EXPECT_TRUE(reader.Open(path));
    reader.ForEachWord([&](const char* text, std::size_t size) {
        words.push_back(std::string(text, size));
        return true;
    });
    return words;
}

// The plain reference: one byte at a time, no vectors, no blocks.
Words ReferenceWords(const std::string& bytes)
{
    Words words;
    std::string word;
    for (char c : bytes) {
        if (!IsWhiteSpace(static_cast<unsigned char>(c))) {
            word.push_back(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The mask that `kernel` gives the 64 bytes at p.
std::uint64_t MaskOf(const ScanKernel& kernel, const unsigned char* p)
{
    std::uint64_t mask = 0;
    kernel.fn(p, 1, &mask);
    return mask;
}

// The reference white-space mask of the 64 bytes at p.
std::uint64_t ReferenceMask(const unsigned char* p)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i)
        if (IsWhiteSpace(p[i]))
            mask |= std::uint64_t(1) << i;
    return mask;
}

// Splits `bytes` handed over in blocks whose sizes `next_size` picks. Each
// block is copied into a buffer of exactly its size, so that a kernel that
// reads past the block shows up under AddressSanitizer.
template <class NextSize>
Words SplitterWordsIn(const std::string& bytes, const ScanKernel& kernel, NextSize next_size)
{
    Words words;
    auto visit = [&](const char* text, std::size_t size) {
        EXPECT_NE(size, 0u);
        words.push_back(std::string(text, size));
        return true;
    };
    WordSplitter splitter(kernel);
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t size = std::min<std::size_t>(bytes.size() - at, next_size());
        std::unique_ptr<char[]> block(new char[size]);
        std::memcpy(block.get(), bytes.data() + at, size);
        EXPECT_TRUE(splitter.Feed(block.get(), size, visit));
        at += size;
    }
    EXPECT_TRUE(splitter.Finish(visit));
    return words;
}

// Splits `bytes` handed over in random-sized blocks.
Words SplitterWords(const std::string& bytes, std::mt19937& random, std::size_t max_block,
    const ScanKernel& kernel = ChosenKernel())
{
    return SplitterWordsIn(bytes, kernel, [&] { return 1 + random() % max_block; });
}

// Random bytes of every value, with white space common enough to give short
// words, now and then a long run without any, and white-space runs.
std::string RandomBytes(std::mt19937& random, std::size_t size)
{
    static const char kWhite[] = " \t\n\v\f\r";
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        const unsigned pick = random() % 100;
        if (pick < 25) {
            bytes.push_back(kWhite[random() % 6]);
        } else if (pick == 99) {
            const std::size_t run = 1 + random() % 5000;
            for (std::size_t i = 0; i < run; ++i) {
                char c = static_cast<char>(random() % 256);
                if (IsWhiteSpace(static_cast<unsigned char>(c)))
                    c = 'x';
                bytes.push_back(c);
            }
        } else {
            bytes.push_back(static_cast<char>(random() % 256));
        }
    }
    return bytes;
}

} // namespace

TEST(WordScanner, WhiteSpaceIsTheClassicSet)
{
    const std::ctype<char>& classic = std::use_facet<std::ctype<char>>(std::locale::classic());
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(
            IsWhiteSpace(static_cast<unsigned char>(b)), classic.is(std::ctype_base::space, c))
            << "byte " << b;
    }
}

TEST(WordScanner, FileReaderMatchesStreamExtraction)
{
    TempDir dir;
    std::mt19937 random(20240517);
    const std::size_t blocks[] = {1, 2, 3, 5, 8, 64, 4093, 65536, DictionaryReader::kDefaultBlock};
    for (int round = 0; round < 12; ++round) {
        const std::size_t size = round == 0 ? 0 : 1 + random() % (round < 6 ? 2000 : 300000);
        const std::string path = dir.Write("r" + std::to_string(round), RandomBytes(random, size));
        const Words expected = StreamWordsOfFile(path);
        for (const ScanKernel& kernel : UsableKernels()) {
            for (std::size_t block : blocks) {
                if (block < 64 && size > 5000)
                    continue; // one read per byte or two: slow, and small files cover it
                SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round) +
                    ", size " + std::to_string(size) + ", block " + std::to_string(block));
                EXPECT_EQ(ReaderWords(path, block, kernel), expected);
            }
        }
    }
}

TEST(WordScanner, WordsAtAndAcrossBlockEdges)
{
    TempDir dir;
    // Words ending exactly at an edge, starting exactly at one, white space
    // at an edge, a word spanning several blocks, and no final white space.
    const std::string cases[] = {
        "abcdefgh ijklmnop",
        "abcdefg hijklmno p",
        "abcdefgh",
        "abcdefghi",
        "       a",
        "        a",
        "a       \n",
        std::string(100, 'w') + "\r\n" + std::string(17, 'v'),
        "1234567\n12345678\n123456789\n",
        // The same around the 64-byte chunks of the vector kernels.
        std::string(63, 'a') + " " + std::string(64, 'b') + "\t" + std::string(65, 'c'),
        std::string(64, ' ') + std::string(64, 'x') + std::string(64, '\n'),
        std::string(127, 'y') + "\f" + std::string(128, '\v') + "z",
    };
    for (const ScanKernel& kernel : UsableKernels()) {
        int n = 0;
        for (const std::string& content : cases) {
            for (std::size_t block : {std::size_t(8), std::size_t(64), std::size_t(65)}) {
                SCOPED_TRACE(std::string(kernel.name) + ", case #" + std::to_string(n) +
                    ", block " + std::to_string(block));
                const std::string path = dir.Write("e" + std::to_string(n), content);
                EXPECT_EQ(ReaderWords(path, block, kernel), StreamWordsOfFile(path));
            }
            ++n;
        }
    }
}

TEST(WordScanner, VeryLongWordsAcrossTheDefaultBlock)
{
    TempDir dir;
    std::string bytes = "first ";
    bytes += std::string(3 * DictionaryReader::kDefaultBlock + 11, 'L');
    bytes += "\n";
    bytes += std::string(
        DictionaryReader::kDefaultBlock - bytes.size() % DictionaryReader::kDefaultBlock, 'E');
    bytes += " after";
    const std::string path = dir.Write("long", bytes);
    const Words expected = StreamWordsOfFile(path);
    for (const ScanKernel& kernel : UsableKernels()) {
        SCOPED_TRACE(kernel.name);
        const Words words = ReaderWords(path, DictionaryReader::kDefaultBlock, kernel);
        ASSERT_EQ(words.size(), 4u);
        EXPECT_EQ(words[0], "first");
        EXPECT_EQ(words[1].size(), 3 * DictionaryReader::kDefaultBlock + 11);
        EXPECT_EQ(words[3], "after");
        EXPECT_EQ(words, expected);
    }
}

TEST(WordScanner, SplitterMatchesStreamExtractionInMemory)
{
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(random, random() % 3000);
        std::istringstream in(bytes);
        const Words expected = StreamWords(in);
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round));
            EXPECT_EQ(SplitterWords(bytes, random, 1 + round % 150, kernel), expected);
        }
    }
}

namespace {

// A visitor that needs only the first few bytes of a word, how many
// depending on its first byte (1 to 5), and the word's length: what it sees
// of each word is that prefix and the length.
struct PrefixStep {
    std::vector<std::pair<std::string, std::size_t>>* seen;

    static std::size_t Wanted(unsigned char first)
    {
        return 1 + first % 5;
    }
    std::size_t Keep(unsigned char first) const
    {
        return Wanted(first);
    }

    bool operator()(const char* text, std::size_t size)
    {
        const std::size_t keep = Wanted(static_cast<unsigned char>(text[0]));
        seen->emplace_back(std::string(text, size < keep ? size : keep), size);
        return true;
    }
};

} // namespace

// A word that runs over a block edge is held only as far as the visitor's
// Keep asks, and still comes with its full length. Every word is at least
// what Keep asks for where it lies in one block, so the prefixes seen must
// be those of the plain reference whatever the blocks.
TEST(WordScanner, HeldWordsKeepWhatTheVisitorAsksFor)
{
    std::mt19937 random(17);
    for (int round = 0; round < 150; ++round) {
        const std::string bytes = RandomBytes(random, random() % 6000);
        std::vector<std::pair<std::string, std::size_t>> expected;
        for (const std::string& word : ReferenceWords(bytes))
            expected.emplace_back(
                word.substr(0, PrefixStep::Wanted(static_cast<unsigned char>(word[0]))),
                word.size());
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round));
            std::vector<std::pair<std::string, std::size_t>> seen;
            PrefixStep step = {&seen};
            WordSplitter splitter(kernel);
            std::size_t at = 0;
            while (at < bytes.size()) {
                const std::size_t size =
                    std::min<std::size_t>(bytes.size() - at, 1 + random() % (1 + round % 200));
                std::unique_ptr<char[]> block(new char[size]);
                std::memcpy(block.get(), bytes.data() + at, size);
                ASSERT_TRUE(splitter.Feed(block.get(), size, step));
                at += size;
            }
            ASSERT_TRUE(splitter.Finish(step));
            EXPECT_EQ(seen, expected);
        }
    }
}

namespace PX482 {
namespace detail {

// Stands for the middle of a word too long to feed: adds to the length of the
// word that a splitter holds.
struct WordSplitterProbe {
    static void RunOn(WordSplitter& splitter, std::uint64_t bytes)
    {
        splitter.pending_size_ += bytes;
    }
};

} // namespace detail
} // namespace PX482

// A word that runs on from block to block is held with its length in 64
// bits: where size_t is narrower, a length past it reaches the visitor as
// SIZE_MAX, never wrapped round to the small length of the bytes at its
// ends. The probe stands for the gigabytes between the word's first block
// and its last, which no test could feed.
TEST(WordScanner, HeldWordsPastFourGiBKeepTheirLength)
{
    const std::uint64_t k4G = std::uint64_t(1) << 32;
    const std::uint64_t size_max = std::numeric_limits<std::size_t>::max();
    const struct {
        std::uint64_t middle; // the word's bytes between its two blocks
        bool last;            // the input ends inside the word
    } cases[] = {
        {0, false},
        {k4G - 6, false}, // 4 GiB - 1 in all: the largest 32-bit length
        {k4G - 5, false}, // 4 GiB: a 32-bit length would be 0
        {k4G + 11, false},
        {std::uint64_t(1) << 40, false},
        {k4G - 5, true},
        {k4G + 11, true},
    };
    const auto prefix = [](const std::string& word) {
        return word.substr(0, PrefixStep::Wanted(static_cast<unsigned char>(word[0])));
    };
    for (const auto& c : cases) {
        const std::string second = c.last ? "de" : "de fg";
        std::vector<std::pair<std::string, std::size_t>> expected = {
            {prefix("zz"), 2},
            {prefix("abc"), static_cast<std::size_t>(std::min(5 + c.middle, size_max))},
        };
        if (!c.last)
            expected.emplace_back(prefix("fg"), 2);
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(c.middle) +
                " bytes between" + (c.last ? ", up to the end" : ""));
            std::vector<std::pair<std::string, std::size_t>> seen;
            PrefixStep step = {&seen};
            WordSplitter splitter(kernel);
            ASSERT_TRUE(splitter.Feed("zz abc", 6, step));
            PX482::detail::WordSplitterProbe::RunOn(splitter, c.middle);
            ASSERT_TRUE(splitter.Feed(second.data(), second.size(), step));
            ASSERT_TRUE(splitter.Finish(step));
            EXPECT_EQ(seen, expected);
        }
    }
}

TEST(WordScanner, VisitorCanStopTheScan)
{
    TempDir dir;
    const std::string path = dir.Write("s", "one two three four five");
    for (const ScanKernel& kernel : UsableKernels()) {
        for (std::size_t block : {std::size_t(1), std::size_t(4), std::size_t(1024)}) {
            SCOPED_TRACE(std::string(kernel.name) + ", block " + std::to_string(block));
            Words words;
            DictionaryReader reader(block, kernel);
            ASSERT_TRUE(reader.Open(path));
            reader.ForEachWord([&](const char* text, std::size_t size) {
                words.push_back(std::string(text, size));
                return words.size() < 3;
            });
            EXPECT_EQ(words, (Words {"one", "two", "three"}));
        }
    }
}

namespace {

// A visitor with its own state, as the queries' steps are: the scanner runs
// a copy of it and must hand the copy's final state back, also when the
// visitor stops the scan itself.
struct CountingStep {
    std::size_t words;
    std::size_t bytes;
    std::size_t stop_after; // 0: never stop

    bool operator()(const char*, std::size_t size)
    {
        ++words;
        bytes += size;
        return stop_after == 0 || words < stop_after;
    }
};

} // namespace

TEST(WordScanner, VisitorStateComesBack)
{
    TempDir dir;
    // 300 words of 1 to 9 bytes: a few 64-byte chunks, and a block edge or
    // two inside words with the small blocks.
    std::string content;
    for (int i = 0; i < 300; ++i) {
        content += std::string(1 + i % 9, static_cast<char>('a' + i % 26));
        content += (i % 7 == 0) ? "\r\n" : " ";
    }
    const std::string path = dir.Write("c", content);
    for (const ScanKernel& kernel : UsableKernels()) {
        for (std::size_t block : {std::size_t(7), std::size_t(64), std::size_t(100000)}) {
            for (std::size_t stop_after :
                {std::size_t(0), std::size_t(1), std::size_t(77), std::size_t(300)}) {
                SCOPED_TRACE(std::string(kernel.name) + ", block " + std::to_string(block) +
                    ", stop after " + std::to_string(stop_after));
                DictionaryReader reader(block, kernel);
                ASSERT_TRUE(reader.Open(path));
                CountingStep step = {0, 0, stop_after};
                reader.ForEachWord(step);
                const std::size_t expected_words = stop_after == 0 ? 300 : stop_after;
                std::size_t expected_bytes = 0;
                for (std::size_t i = 0; i < expected_words; ++i)
                    expected_bytes += 1 + i % 9;
                EXPECT_EQ(step.words, expected_words);
                EXPECT_EQ(step.bytes, expected_bytes);
            }
        }
    }
}

TEST(WordScanner, KernelsListPlainFirstAndChooseTheLast)
{
    const PX482::detail::KernelList& kernels = UsableKernels();
    ASSERT_GE(kernels.size(), 1u);
    EXPECT_STREQ(kernels.front().name, "plain");
    EXPECT_STREQ(ChosenKernel().name, kernels.back().name);
    EXPECT_EQ(ChosenKernel().fn, kernels.back().fn);
    std::vector<std::string> names;
    for (const ScanKernel& kernel : kernels)
        names.push_back(kernel.name);
#if TEXTKIT_PORTABLE
    // The portable build has no vector kernel at all.
    EXPECT_EQ(names, std::vector<std::string> {"plain"});
#elif LEXORIN_KERNELS_X86
    // SSE2 is part of x86-64, so every x86-64 build runs it; AVX2 comes
    // after it where the processor has it, and AVX-512 after AVX2.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[1], "sse2");
    if (names.size() > 2) {
        EXPECT_EQ(names[2], "avx2");
    }
    if (names.size() > 3) {
        EXPECT_EQ(names[3], "avx512");
    }
    EXPECT_LE(names.size(), 4u);
#elif LEXORIN_KERNELS_NEON
    EXPECT_EQ(names, (std::vector<std::string> {"plain", "neon"}));
#endif
}

// Every kernel's mask against the byte-by-byte test: each byte value alone
// in a chunk of it, at every position among other bytes, and random chunks
// at every alignment. The chunks sit at the very end of a heap block of
// their size, so a kernel that reads one byte too many trips AddressSanitizer.
TEST(WordScanner, KernelMasksMatchTheReference)
{
    std::mt19937 random(7);
    std::unique_ptr<unsigned char[]> chunk(new unsigned char[64]);
    for (const ScanKernel& kernel : UsableKernels()) {
        SCOPED_TRACE(kernel.name);
        for (int b = 0; b < 256; ++b) {
            std::memset(chunk.get(), b, 64);
            ASSERT_EQ(MaskOf(kernel, chunk.get()), ReferenceMask(chunk.get())) << "all bytes " << b;
            for (unsigned at = 0; at < 64; ++at) {
                for (unsigned i = 0; i < 64; ++i)
                    chunk[i] = static_cast<unsigned char>(random());
                chunk[at] = static_cast<unsigned char>(b);
                ASSERT_EQ(MaskOf(kernel, chunk.get()), ReferenceMask(chunk.get()))
                    << "byte " << b << " at " << at;
            }
        }
        const std::size_t size = 64 + 63;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
        for (int round = 0; round < 2000; ++round) {
            for (std::size_t i = 0; i < size; ++i) {
                // Half the bytes from the white-space set and its neighbours.
                static const unsigned char kNear[] = {
                    0, 8, 9, 10, 11, 12, 13, 14, 31, 32, 33, 0x80, 0x89, 0x8D, 0xA0, 0xFF};
                buffer[i] = (random() & 1) ? kNear[random() % sizeof kNear]
                                           : static_cast<unsigned char>(random());
            }
            for (std::size_t offset = 0; offset + 64 <= size; ++offset)
                ASSERT_EQ(
                    MaskOf(kernel, buffer.get() + offset), ReferenceMask(buffer.get() + offset))
                    << "round " << round << ", offset " << offset;
        }
    }
}

// Every kernel against the plain splitter, on inputs of every length up to
// a few 64-byte chunks, cut into blocks whose sizes sit around the vector
// widths (16, 32, 64) and around the chunk edges, and into random blocks.
TEST(WordScanner, KernelsSplitLikeThePlainReference)
{
    std::mt19937 random(2024);
    const std::size_t fixed[] = {1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 1000};
    for (std::size_t length = 0; length <= 320; ++length) {
        // Three flavours: white space common, rare, and every byte alike.
        for (int flavour = 0; flavour < 3; ++flavour) {
            std::string bytes;
            for (std::size_t i = 0; i < length; ++i) {
                const unsigned pick = random() % 100;
                if (flavour == 0 && pick < 30)
                    bytes.push_back(" \t\n\v\f\r"[random() % 6]);
                else if (flavour == 1 && pick < 3)
                    bytes.push_back(" \r\n"[random() % 3]);
                else if (flavour == 1 && pick < 6)
                    bytes.push_back('\0');
                else
                    bytes.push_back(static_cast<char>(random()));
            }
            const Words expected = ReferenceWords(bytes);
            for (const ScanKernel& kernel : UsableKernels()) {
                for (std::size_t block : fixed) {
                    SCOPED_TRACE(std::string(kernel.name) + ", length " + std::to_string(length) +
                        ", flavour " + std::to_string(flavour) + ", block " +
                        std::to_string(block));
                    ASSERT_EQ(SplitterWordsIn(bytes, kernel, [&] { return block; }), expected);
                }
                SCOPED_TRACE(std::string(kernel.name) + ", length " + std::to_string(length) +
                    ", random blocks");
                ASSERT_EQ(SplitterWords(bytes, random, 1 + length, kernel), expected);
            }
        }
    }
}

// Words of thousands of bytes, control bytes and bytes from 0x80 up inside
// them, crossing many chunks and blocks.
TEST(WordScanner, KernelsSplitVeryLongWords)
{
    std::mt19937 random(5);
    for (int round = 0; round < 20; ++round) {
        std::string bytes;
        for (int w = 0; w < 6; ++w) {
            const std::size_t size = 1 + random() % 5000;
            for (std::size_t i = 0; i < size; ++i) {
                char c = static_cast<char>(random());
                if (IsWhiteSpace(static_cast<unsigned char>(c)))
                    c = '\0';
                bytes.push_back(c);
            }
            bytes.append(1 + random() % 3, " \r\n"[random() % 3]);
        }
        if (round % 2)
            bytes.pop_back(); // sometimes no white space after the last word
        const Words expected = ReferenceWords(bytes);
        for (const ScanKernel& kernel : UsableKernels()) {
            for (std::size_t block : {std::size_t(64), std::size_t(100), std::size_t(4096)}) {
                SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round) +
                    ", block " + std::to_string(block));
                ASSERT_EQ(SplitterWordsIn(bytes, kernel, [&] { return block; }), expected);
            }
        }
    }
}

namespace {

// Two readable pages between two that cannot be touched, so that an input
// can be placed flush against an inaccessible page on either side.
class GuardedPages {
public:
    GuardedPages()
        : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* map =
            mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        map_ = static_cast<unsigned char*>(map);
        if (mprotect(map_, page_, PROT_NONE) != 0 ||
            mprotect(map_ + 3 * page_, page_, PROT_NONE) != 0) {
            munmap(map_, 4 * page_);
            map_ = nullptr;
        }
    }
    ~GuardedPages()
    {
        if (map_ != nullptr)
            munmap(map_, 4 * page_);
    }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    bool Ok() const
    {
        return map_ != nullptr;
    }
    unsigned char* Begin() const
    {
        return map_ + page_;
    } // right after a guard
    unsigned char* End() const
    {
        return map_ + 3 * page_;
    } // right before one
    std::size_t Size() const
    {
        return 2 * page_;
    }

private:
    std::size_t page_;
    unsigned char* map_ = nullptr;
};

Words SplitAt(const unsigned char* p, std::size_t size, const ScanKernel& kernel)
{
    Words words;
    auto visit = [&](const char* text, std::size_t length) {
        words.push_back(std::string(text, length));
        return true;
    };
    WordSplitter splitter(kernel);
    EXPECT_TRUE(splitter.Feed(reinterpret_cast<const char*>(p), size, visit));
    EXPECT_TRUE(splitter.Finish(visit));
    return words;
}

// Calls check(kernel, p, chunks) for every kernel on runs of chunks of the
// guarded pages: runs that end flush against the guard page after them and
// runs that start right after the one before them.
template <class Check> void ForEachGuardedRun(const GuardedPages& pages, Check check)
{
    for (const ScanKernel& kernel : UsableKernels()) {
        for (std::size_t chunks :
            {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(17), pages.Size() / 64}) {
            const unsigned char* ends_flush = pages.End() - 64 * chunks;
            for (const unsigned char* p :
                {ends_flush, static_cast<const unsigned char*>(pages.Begin())}) {
                SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(chunks) + " chunks " +
                    (p == ends_flush ? "ending at" : "starting at") + " a guard page");
                check(kernel, p, chunks);
            }
        }
    }
}

} // namespace

// Every kernel, and the splitter around it, on inputs that end exactly
// before an inaccessible page and on inputs that start right after one: a
// read of one byte too many, or too early, is a crash here.
TEST(WordScanner, KernelsStayInsideTheirInput)
{
    GuardedPages pages;
    ASSERT_TRUE(pages.Ok());
    std::mt19937 random(11);
    const std::string bytes = RandomBytes(random, pages.Size());
    std::memcpy(pages.Begin(), bytes.data(), pages.Size());
    ForEachGuardedRun(
        pages, [](const ScanKernel& kernel, const unsigned char* p, std::size_t chunks) {
            std::vector<std::uint64_t> masks(chunks);
            kernel.fn(p, chunks, masks.data());
            for (std::size_t k = 0; k < chunks; ++k)
                ASSERT_EQ(masks[k], ReferenceMask(p + 64 * k)) << "chunk " << k;
        });
    for (const ScanKernel& kernel : UsableKernels()) {
        for (std::size_t size = 0; size <= 260; ++size) {
            SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(size) + " bytes");
            const unsigned char* tail = pages.End() - size;
            EXPECT_EQ(SplitAt(tail, size, kernel),
                ReferenceWords(std::string(reinterpret_cast<const char*>(tail), size)));
            const unsigned char* head = pages.Begin();
            EXPECT_EQ(SplitAt(head, size, kernel),
                ReferenceWords(std::string(reinterpret_cast<const char*>(head), size)));
        }
    }
}

TEST(WordScanner, OpenFailsForMissingPathsAndDirectories)
{
    TempDir dir;
    EXPECT_FALSE(DictionaryReader().Open(dir.Path("missing")));
    EXPECT_FALSE(DictionaryReader().Open(""));
    EXPECT_FALSE(DictionaryReader().Open(dir.Dir()));
    DictionaryReader empty;
    ASSERT_TRUE(empty.Open(dir.Write("empty", "")));
    int visits = 0;
    empty.ForEachWord([&](const char*, std::size_t) { return ++visits > 0; });
    EXPECT_EQ(visits, 0);
}

// The queries count in 64 bits and hand the counts back through these
// clamps: WordsStartingWith through an int, so that a dictionary of 2^31 + 5
// matching words gives INT_MAX, not the wrapped -2147483643; GetInfo through
// size_t, which on a 32-bit build must give SIZE_MAX for 2^32 + 7 words, not
// the wrapped 7. A real file of that size is out of reach for a unit test, so
// the clamps are checked on their own around every edge.
TEST(WordScanner, CountsClampAtTheirType)
{
    const unsigned long long int_max = static_cast<unsigned long long>(INT_MAX);
    const unsigned long long size_max = std::numeric_limits<std::size_t>::max();
    const unsigned long long k4G = 1ULL << 32;
    const struct {
        unsigned long long count;
        int expected;
    } cases[] = {
        {0, 0},
        {1, 1},
        {int_max - 1, INT_MAX - 1},
        {int_max, INT_MAX},
        {int_max + 1, INT_MAX},
        {(1ULL << 31) + 5, INT_MAX},
        {k4G - 1, INT_MAX},
        {k4G, INT_MAX},
        {k4G + 7, INT_MAX}, // would wrap to 7
        {~0ULL, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        EXPECT_EQ(PX482::detail::ClampToInt(c.count), c.expected);
        EXPECT_EQ(PX482::detail::ClampToSize(c.count), std::min(c.count, size_max));
    }
    // WordLengths adds into the caller's slots, which stop at SIZE_MAX.
    const struct {
        std::size_t slot;
        std::uint64_t add;
    } sums[] = {
        {0, 0},
        {0, 1},
        {5, k4G}, // would wrap to 5 on a 32-bit build
        {5, k4G - 6},
        {5, k4G - 5},
        {static_cast<std::size_t>(size_max - 1), 1},
        {static_cast<std::size_t>(size_max - 1), 2},
        {static_cast<std::size_t>(size_max), 1},
        {static_cast<std::size_t>(size_max), 0},
        {1, ~0ULL},
    };
    for (const auto& c : sums) {
        SCOPED_TRACE(std::to_string(c.slot) + " + " + std::to_string(c.add));
        std::size_t slot = c.slot;
        PX482::detail::AddClamped(slot, c.add);
        const unsigned long long room = size_max - c.slot;
        EXPECT_EQ(slot, c.add > room ? size_max : c.slot + c.add);
    }
}

// ------------------------------------------------------------- chunk walks
//
// GetInfo, WordLengths and WordsStartingWith run a kernel's chunk walk, and
// SpellCheck and AcronymToWord a kernel's skip over the chunks that cannot
// matter to them. Each kernel's walks are checked against answers worked out
// word by word from the plain reference, on random chunks handed over in
// runs of every size, and flush against inaccessible pages; then every query
// against the plain rules, with every kernel and blocks of a few chunks.

using PX482::detail::FirstTally;
using PX482::detail::InfoTally;
using PX482::detail::LengthTally;
using PX482::detail::SkipState;

namespace {

unsigned char FoldRef(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

std::string FoldedRef(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(FoldRef(static_cast<unsigned char>(c)));
    return s;
}

// The words of `bytes` with the offsets of their first bytes.
std::vector<std::pair<std::size_t, std::string>> ReferenceWordsAt(const std::string& bytes)
{
    std::vector<std::pair<std::size_t, std::string>> words;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (IsWhiteSpace(static_cast<unsigned char>(bytes[i])))
            continue;
        if (i == 0 || IsWhiteSpace(static_cast<unsigned char>(bytes[i - 1])))
            words.emplace_back(i, std::string());
        words.back().second.push_back(bytes[i]);
    }
    return words;
}

// Hands `chunks` chunks at p to walk(run, size) in runs whose sizes
// `next_run` picks, each copied into a heap block of exactly its size.
template <class NextRun, class Walk>
void InRuns(const unsigned char* p, std::size_t chunks, NextRun next_run, Walk walk)
{
    for (std::size_t at = 0; at < chunks;) {
        const std::size_t run = std::min<std::size_t>(chunks - at, next_run());
        std::unique_ptr<unsigned char[]> copy(new unsigned char[64 * run]);
        std::memcpy(copy.get(), p + 64 * at, 64 * run);
        if (!walk(static_cast<const unsigned char*>(copy.get()), run, 64 * at))
            return;
        at += run;
    }
}

// Checks the four chunk walks of `kernel` on the chunks at p, handed over in
// runs whose sizes `next_run` picks, against the reference words.
template <class NextRun>
void CheckChunkWalks(const ScanKernel& kernel, const unsigned char* p, std::size_t chunks,
    std::mt19937& random, NextRun next_run)
{
    const std::string bytes(reinterpret_cast<const char*>(p), 64 * chunks);
    const auto words = ReferenceWordsAt(bytes);

    InfoTally info = {0, static_cast<std::size_t>(-1), 0, 0};
    InRuns(p, chunks, next_run, [&](const unsigned char* run, std::size_t n, std::size_t) {
        kernel.info(run, n, info);
        return true;
    });
    if (info.run != 0) {
        info.shortest = std::min(info.shortest, info.run);
        info.longest = std::max(info.longest, info.run);
    }
    std::size_t shortest = static_cast<std::size_t>(-1), longest = 0;
    for (const auto& word : words) {
        shortest = std::min(shortest, word.second.size());
        longest = std::max(longest, word.second.size());
    }
    EXPECT_EQ(info.count, words.size());
    EXPECT_EQ(info.shortest, shortest);
    EXPECT_EQ(info.longest, longest);

    const std::size_t limit = random() % 80;
    std::vector<std::size_t> slots(limit + 1, 0), expected_slots(limit + 1, 0);
    LengthTally lengths = {slots.data(), limit, 0};
    InRuns(p, chunks, next_run, [&](const unsigned char* run, std::size_t n, std::size_t) {
        kernel.lengths(run, n, lengths);
        return true;
    });
    if (lengths.run != 0 && lengths.run <= limit)
        ++slots[lengths.run];
    for (const auto& word : words)
        if (word.second.size() <= limit)
            ++expected_slots[word.second.size()];
    EXPECT_EQ(slots, expected_slots) << "limit " << limit;

    // A byte of a word start half of the time, so that there is something
    // to count.
    const auto pick = [&]() -> unsigned char {
        if (!words.empty() && random() % 2 == 0)
            return static_cast<unsigned char>(words[random() % words.size()].second[0]);
        return static_cast<unsigned char>(random());
    };
    const unsigned char a = pick(), b = random() % 2 ? pick() : a;
    FirstTally first = {0, 0, a, b};
    InRuns(p, chunks, next_run, [&](const unsigned char* run, std::size_t n, std::size_t) {
        kernel.first(run, n, first);
        return true;
    });
    std::uint64_t matches = 0;
    for (const auto& word : words)
        matches += static_cast<unsigned char>(word.second[0]) == a ||
            static_cast<unsigned char>(word.second[0]) == b;
    EXPECT_EQ(first.matches, matches) << "bytes " << int(a) << " and " << int(b);

    const unsigned char flip = random() % 2 ? 0x80 : 0;
    const unsigned char least = FoldRef(pick()) ^ flip;
    SkipState skip = {0, least, flip};
    std::size_t found = 64 * chunks;
    InRuns(p, chunks, next_run, [&](const unsigned char* run, std::size_t n, std::size_t at) {
        const std::size_t offset = kernel.skip(run, n, skip);
        EXPECT_LE(offset, 64 * n);
        if (offset < 64 * n) {
            found = at + offset;
            return false;
        }
        return true;
    });
    std::size_t expected_found = 64 * chunks;
    for (const auto& word : words) {
        if ((FoldRef(static_cast<unsigned char>(word.second[0])) ^ flip) >= least) {
            expected_found = word.first;
            break;
        }
    }
    EXPECT_EQ(found, expected_found) << "least " << int(least) << ", flip " << int(flip);
}

} // namespace

TEST(ChunkWalks, MatchTheReferenceInRunsOfEverySize)
{
    std::mt19937 random(23);
    for (int round = 0; round < 400; ++round) {
        const std::size_t chunks = 1 + round % 9;
        std::string bytes = RandomBytes(random, 64 * chunks);
        bytes.resize(64 * chunks);
        // Now and then a chunk with no white space at all, or only white
        // space, or one long word over several.
        if (round % 7 == 0)
            std::fill(bytes.begin() + 64 * (round % chunks),
                bytes.begin() + 64 * (round % chunks) + 64, round % 2 ? 'x' : ' ');
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round));
            const std::size_t max_run = 1 + random() % chunks;
            CheckChunkWalks(kernel, reinterpret_cast<const unsigned char*>(bytes.data()), chunks,
                random, [&] { return 1 + random() % max_run; });
        }
    }
}

// Dictionaries of ordinary words too: the walks' shortcuts for chunks that
// cannot change the shortest or longest length only start to matter once
// the lengths are settled, after many chunks of real-looking words.
TEST(ChunkWalks, MatchTheReferenceOnWordLists)
{
    std::mt19937 random(31);
    for (int round = 0; round < 60; ++round) {
        std::string bytes;
        const std::size_t chunks = 40 + random() % 60;
        while (bytes.size() < 64 * chunks) {
            const std::size_t size = round % 3 == 0 ? 2 + random() % 12 : 1 + random() % 70;
            for (std::size_t i = 0; i < size; ++i)
                bytes.push_back(static_cast<char>('a' + random() % 26));
            bytes += (random() % 5 == 0) ? "\r\n" : "\n";
        }
        bytes.resize(64 * chunks);
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round));
            CheckChunkWalks(kernel, reinterpret_cast<const unsigned char*>(bytes.data()), chunks,
                random, [&] { return 1 + random() % 16; });
        }
    }
}

// Every kernel's walks on chunks that end exactly before an inaccessible
// page and on chunks that start right after one.
TEST(ChunkWalks, StayInsideTheirInput)
{
    GuardedPages pages;
    ASSERT_TRUE(pages.Ok());
    std::mt19937 random(13);
    const std::string bytes = RandomBytes(random, pages.Size());
    std::memcpy(pages.Begin(), bytes.data(), pages.Size());
    // One run: the walks read the chunks where they lie.
    ForEachGuardedRun(
        pages, [&](const ScanKernel& kernel, const unsigned char* p, std::size_t chunks) {
            CheckChunkWalks(kernel, p, chunks, random, [&] { return chunks; });
        });
}

// The walks that count several chunks at once keep their counts in bytes for
// a round of chunks before they add them up. Chunks that are all alike, with
// words of one length at the same places in every one, make the same byte
// count the most at every step; many such chunks in one run, for each length
// up to past the ones the registers count, against the reference.
TEST(ChunkWalks, CountsHoldOverLongRunsOfLikeChunks)
{
    std::mt19937 random(43);
    const std::size_t chunks = 600;
    for (std::size_t size = 1; size <= 26; ++size) {
        std::string chunk;
        while (chunk.size() < 64)
            chunk += std::string(size, 'w') + '\n';
        chunk.resize(64);
        std::string bytes;
        for (std::size_t k = 0; k < chunks; ++k)
            bytes += chunk;
        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", words of " + std::to_string(size));
            CheckChunkWalks(kernel, reinterpret_cast<const unsigned char*>(bytes.data()), chunks,
                random, [&] { return chunks; });
        }
    }
}

// A word of each length around the edges that the walks count by (the
// lengths their registers hold, a chunk, two), at every place in a chunk,
// among one-byte words, and with a word of every length or none right before
// it: the walks, handed the chunks one at a time and all at once, against
// the reference.
TEST(ChunkWalks, WordsOfEveryLengthAtEveryPlace)
{
    std::mt19937 random(37);
    const std::size_t sizes[] = {
        1, 2, 3, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 24, 25, 48, 49, 63, 64, 65, 127, 130};
    for (std::size_t size : sizes) {
        for (std::size_t at = 0; at < 64; ++at) {
            // Chunk 0: one-byte words. Chunk 1 from `at`: a word of `before`
            // bytes, a blank, and the word under test, which may run on into
            // chunks 2 and 3; after it, one-byte words again.
            std::string bytes(320, ' ');
            for (std::size_t i = 0; i < 320; i += 2)
                bytes[i] = 'f';
            const std::size_t before = at % 5 == 0 ? 0 : at % 17;
            std::size_t from = 64 + at;
            bytes[from - 1] = ' ';
            if (before != 0) {
                bytes.replace(from, before + 1, std::string(before, 'b') + "\n");
                from += before + 1;
            }
            bytes.replace(from, size, std::string(size, 'w'));
            bytes[from + size] = '\r';
            for (const ScanKernel& kernel : UsableKernels()) {
                for (std::size_t run : {std::size_t(1), std::size_t(5)}) {
                    SCOPED_TRACE(std::string(kernel.name) + ", a word of " + std::to_string(size) +
                        " at " + std::to_string(from) + ", runs of " + std::to_string(run));
                    CheckChunkWalks(kernel, reinterpret_cast<const unsigned char*>(bytes.data()), 5,
                        random, [&] { return run; });
                }
            }
        }
    }
}

namespace {

// SpellCheck by the plain rules: the folded words in file order, the first
// equal one finds the word, the first greater one ends the search.
bool SpellRef(const Words& words, const std::string& word)
{
    const std::string wanted = FoldedRef(word);
    for (const std::string& w : words) {
        const std::string folded = FoldedRef(w);
        if (folded == wanted)
            return true;
        if (folded > wanted)
            return false;
    }
    return false;
}

// AcronymToWord by the plain rules.
Words AcronymRef(const Words& words, const std::string& acronym, std::size_t maxlen)
{
    Words listed;
    const std::string uacronym = FoldedRef(acronym);
    if (uacronym.empty())
        return listed;
    for (const std::string& w : words) {
        if (maxlen != 0 && w.size() > maxlen)
            continue;
        const std::string uword = FoldedRef(w);
        if (static_cast<signed char>(uword[0]) > static_cast<signed char>(uacronym[0]))
            break;
        if (uword[0] != uacronym[0])
            continue;
        std::size_t found = 0;
        bool all = true;
        for (std::size_t k = 1; k < uacronym.size() && all; ++k) {
            found = uword.find(uacronym[k], found + 1);
            all = found != std::string::npos;
        }
        if (all)
            listed.push_back(w);
    }
    return listed;
}

// A word of letters in both cases, now and then a digit, a hyphen or a
// UTF-8 letter, and now and then one longer than a chunk.
std::string RandomWord(std::mt19937& random)
{
    static const char kOthers[] = "0123456789-'.";
    const std::size_t size = random() % 40 == 0 ? 60 + random() % 300 : 1 + random() % 12;
    std::string word;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned pick = random() % 20;
        if (pick == 0)
            word += "\xC3\xA9";
        else if (pick == 1)
            word.push_back(kOthers[random() % (sizeof kOthers - 1)]);
        else
            word.push_back(static_cast<char>((pick % 2 ? 'a' : 'A') + random() % 26));
    }
    return word;
}

} // namespace

// Every query through every kernel, on files read in blocks of one, two or
// five chunks (and the default), sorted and not: the answers of the plain
// rules, worked out word by word.
TEST(ChunkWalks, QueriesGiveThePlainAnswersWithEveryKernelAndBlock)
{
    TempDir dir;
    std::mt19937 random(41);
    for (int round = 0; round < 40; ++round) {
        Words words;
        const std::size_t count = 1 + random() % 120;
        for (std::size_t i = 0; i < count; ++i)
            words.push_back(RandomWord(random));
        if (round % 2 == 0)
            std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
                return FoldedRef(a) < FoldedRef(b);
            });
        static const char* const kGaps[] = {"\n", "\r\n", " ", "\t", "  \n\v\f"};
        std::string bytes = round % 3 == 0 ? "\n " : "";
        for (const std::string& w : words)
            bytes += w + kGaps[random() % 5];
        if (round % 4 == 1)
            bytes.pop_back(); // a last word that runs up to the end
        const std::string path = dir.Write("dictionary", bytes);
        const Words expected = ReferenceWords(bytes);

        // Arguments: words of the file in other cases, acronyms of their
        // letters, and words and acronyms that are not there.
        std::vector<std::string> probes = {"", "\xFF", "zzzz", "\xC3\xA9", "a"};
        for (int i = 0; i < 6; ++i) {
            std::string w = expected[random() % expected.size()];
            for (char& c : w)
                if (random() % 2 && std::isalpha(static_cast<unsigned char>(c)))
                    c = static_cast<char>(c ^ 0x20);
            probes.push_back(w);
            probes.push_back(w.substr(0, 1 + random() % w.size()) + "q");
        }
        const std::size_t limit = random() % 20;

        for (const ScanKernel& kernel : UsableKernels()) {
            for (std::size_t block : {std::size_t(64), std::size_t(128), std::size_t(320),
                     DictionaryReader::kDefaultBlock}) {
                SCOPED_TRACE(std::string(kernel.name) + ", round " + std::to_string(round) +
                    ", block " + std::to_string(block));
                const auto open = [&]() {
                    std::unique_ptr<DictionaryReader> reader(new DictionaryReader(block, kernel));
                    EXPECT_TRUE(reader->Open(path));
                    return reader;
                };
                PX482::DictionaryInfo info = {0, 0, 0};
                PX482::detail::InfoScan(*open(), kernel, info);
                EXPECT_EQ(info.count, expected.size());
                std::vector<std::size_t> slots(limit + 1, 0), expected_slots(limit + 1, 0);
                std::size_t shortest = static_cast<std::size_t>(-1), longest = 0;
                for (const std::string& w : expected) {
                    shortest = std::min(shortest, w.size());
                    longest = std::max(longest, w.size());
                    if (w.size() <= limit)
                        ++expected_slots[w.size()];
                }
                EXPECT_EQ(info.shortest, shortest);
                EXPECT_EQ(info.longest, longest);
                PX482::detail::LengthScan(*open(), kernel, slots.data(), limit);
                EXPECT_EQ(slots, expected_slots);
                for (const std::string& probe : probes) {
                    SCOPED_TRACE("argument \"" + probe + "\"");
                    const unsigned char letter =
                        probe.empty() ? 'a' : static_cast<unsigned char>(probe[0]);
                    std::uint64_t starting = 0;
                    for (const std::string& w : expected)
                        starting += FoldRef(static_cast<unsigned char>(w[0])) == FoldRef(letter);
                    EXPECT_EQ(PX482::detail::FirstScan(*open(), kernel, letter), starting);
                    EXPECT_EQ(PX482::detail::SpellScan(*open(), kernel, probe),
                        SpellRef(expected, probe));
                    for (std::size_t maxlen : {std::size_t(0), std::size_t(1 + random() % 8)}) {
                        Words listed = {"before"};
                        PX482::detail::AcronymScan(*open(), kernel, probe, listed, maxlen);
                        Words want = {"before"};
                        for (const std::string& w : AcronymRef(expected, probe, maxlen))
                            want.push_back(w);
                        EXPECT_EQ(listed, want) << "maxlen " << maxlen;
                    }
                }
            }
        }
    }
}

// GetInfo's walk looks closely at a chunk only when a cheap test says that a
// word in it may be longer than the longest or shorter than the shortest so
// far. A word of every length from 1 to 63, at every place in a chunk, after
// a word one byte shorter (or longer) in the chunk before, among words that
// change nothing: each must change the longest (or the shortest).
TEST(ChunkWalks, EveryNewLongestAndShortestIsSeen)
{
    const PX482::detail::KernelList& kernels = UsableKernels();
    for (std::size_t size = 1; size <= 63; ++size) {
        for (std::size_t at = 0; at + size <= 64; ++at) {
            for (bool longer : {true, false}) {
                if (!longer && size == 63)
                    continue;
                // Chunk 0: for a new longest, a word of one byte, so that the
                // shortest is settled too. Chunk 1: the word that sets the
                // length to beat, and short or long filler words. Chunk 2:
                // the word under test at `at`, blanks around it.
                std::string bytes(192, ' ');
                if (longer)
                    bytes[0] = 'a';
                const std::size_t before = longer ? size - 1 : size + 1;
                bytes.replace(64, before, std::string(before, 'b'));
                if (longer) {
                    for (std::size_t i = before + 1; i + 1 < 64; i += 2)
                        bytes[64 + i] = 'f';
                    for (std::size_t i = 0; i < 64; i += 2)
                        if (i + 1 < at || i > at + size)
                            bytes[128 + i] = 'g';
                } else if (before + 1 + before < 64) {
                    bytes.replace(64 + before + 1, before, std::string(before, 'f'));
                }
                bytes.replace(128 + at, size, std::string(size, 'w'));
                const auto words = ReferenceWordsAt(bytes);
                std::size_t shortest = static_cast<std::size_t>(-1), longest = 0;
                for (const auto& word : words) {
                    shortest = std::min(shortest, word.second.size());
                    longest = std::max(longest, word.second.size());
                }
                ASSERT_EQ(longer ? longest : shortest, size);
                for (const ScanKernel& kernel : kernels) {
                    SCOPED_TRACE(std::string(kernel.name) + ", a word of " + std::to_string(size) +
                        " at " + std::to_string(at) +
                        (longer ? " after a shorter one" : " after a longer one"));
                    InfoTally info = {0, static_cast<std::size_t>(-1), 0, 0};
                    kernel.info(reinterpret_cast<const unsigned char*>(bytes.data()), 3, info);
                    if (info.run != 0) {
                        info.shortest = std::min(info.shortest, info.run);
                        info.longest = std::max(info.longest, info.run);
                    }
                    ASSERT_EQ(info.count, words.size());
                    ASSERT_EQ(info.longest, longest);
                    ASSERT_EQ(info.shortest, shortest);
                }
            }
        }
    }
}

// Once the shortest length is 1, GetInfo's walk passes over a chunk with a
// cheaper test still, which must see a new longest word that lies across a
// chunk edge however it is split: a word of every length from 3 to 64, cut
// at every place, after one a byte shorter, among one-byte words.
TEST(ChunkWalks, NewLongestAcrossAChunkEdgeIsSeen)
{
    const PX482::detail::KernelList& kernels = UsableKernels();
    for (std::size_t size = 3; size <= 64; ++size) {
        for (std::size_t first = 1; first < size && first < 63; ++first) {
            const std::size_t second = size - first;
            if (second > 62)
                continue;
            // Chunk 0: "a" and the word to beat. Chunk 1: one-byte words,
            // then the first part of the new word at its end. Chunk 2: the
            // rest of it, then one-byte words.
            std::string bytes(192, ' ');
            bytes[0] = 'a';
            bytes.replace(2, size - 1, std::string(size - 1, 'b'));
            for (std::size_t i = 64; i + 1 < 128 - first; i += 2)
                bytes[i] = 'f';
            bytes.replace(128 - first, size, std::string(size, 'w'));
            for (std::size_t i = 128 + second + 1; i < 192; i += 2)
                bytes[i] = 'g';
            const auto words = ReferenceWordsAt(bytes);
            for (const ScanKernel& kernel : kernels) {
                SCOPED_TRACE(std::string(kernel.name) + ", a word of " + std::to_string(size) +
                    " cut after " + std::to_string(first));
                InfoTally info = {0, static_cast<std::size_t>(-1), 0, 0};
                kernel.info(reinterpret_cast<const unsigned char*>(bytes.data()), 3, info);
                ASSERT_EQ(info.count, words.size());
                ASSERT_EQ(info.longest, size);
                ASSERT_EQ(info.shortest, 1u);
            }
        }
    }
}

// Tallies that start where a 32-bit size_t ends: a word that has run on for
// nearly 4 GiB into the chunks, a word count near 2^32, slots near SIZE_MAX.
// Each kernel's walks, and the ends of GetInfo's and WordLengths' scans, must
// carry on in 64 bits: a long word is measured in full, never wrapped round
// to a short one and tallied as such, and what comes back through size_t is
// SIZE_MAX where the value does not fit. The lengths and counts expected are
// worked out word by word from the reference.
TEST(ChunkWalks, TalliesCarryOnPastFourGiB)
{
    const std::uint64_t k4G = std::uint64_t(1) << 32;
    const std::uint64_t none = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t size_max = std::numeric_limits<std::size_t>::max();
    const std::size_t limit = 70; // WordLengths' slots, past the 63 of one chunk
    std::string one_byte_words;
    for (std::size_t i = 0; i < 32 * 10000; ++i)
        one_byte_words += "a ";
    const struct {
        std::uint64_t run;      // bytes of the word that runs into the chunks
        std::uint64_t count;    // words counted before
        std::uint64_t shortest; // and the lengths met before
        std::uint64_t longest;
        std::size_t slot; // what every slot of WordLengths holds before
        std::string text; // padded with blanks to whole chunks
    } cases[] = {
        {k4G - 6, 7, none, 0, 0, "wwwwwwwwww a bb"},
        // With the shortest at 1, GetInfo's walk takes its quick loop.
        {k4G - 6, 7, 1, 3, 0, "wwwwwwwwww a bb"},
        {k4G - 32, 1, none, 0, 0, std::string(64, 'w') + "ww a"},
        // The word runs up to the end of the input: the scans' ends take it.
        {k4G - 59, 1, none, 0, 0, std::string(64, 'w')},
        {k4G - 59, 1, 2, 9, 0, std::string(128, 'w')},
        {k4G - 1, 1, none, 0, 0, " x"},  // 4 GiB - 1: the largest 32-bit length
        {k4G - 1, 1, none, 0, 0, "w x"}, // 4 GiB: would be 0 in 32 bits
        {0, k4G - 2, none, 0, static_cast<std::size_t>(size_max - 2), "a b c d e"},
        {3, 0, none, 0, static_cast<std::size_t>(size_max), "ww a bb " + std::string(66, 'l')},
        // One call over 10,000 chunks of one-byte words: more than a kernel
        // may count in narrow lanes before it must move the counts on into
        // 64 bits.
        {0, 0, none, 0, 0, one_byte_words},
    };
    for (const auto& c : cases) {
        const std::size_t chunks = (c.text.size() + 63) / 64;
        std::string bytes = c.text;
        bytes.resize(64 * chunks, ' ');
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());

        std::uint64_t count = c.count, shortest = c.shortest, longest = c.longest;
        std::vector<std::size_t> expected_slots(limit + 1, c.slot);
        const auto take = [&](std::uint64_t length) {
            shortest = std::min(shortest, length);
            longest = std::max(longest, length);
            if (length <= limit && expected_slots[length] != size_max)
                ++expected_slots[length];
        };
        // The word that ran in ends at the first blank, and was counted
        // where it began.
        if (c.run != 0 && bytes[0] == ' ')
            take(c.run);
        for (const auto& word : ReferenceWordsAt(bytes)) {
            const bool ran_in = word.first == 0 && c.run != 0;
            take((ran_in ? c.run : 0) + word.second.size());
            count += ran_in ? 0 : 1;
        }

        for (const ScanKernel& kernel : UsableKernels()) {
            SCOPED_TRACE(std::string(kernel.name) + ", a word of " + std::to_string(c.run) +
                " bytes runs into \"" + c.text.substr(0, 20) + "\"");
            InfoTally tally = {};
            tally.count = c.count;
            tally.shortest = c.shortest;
            tally.longest = c.longest;
            tally.run = c.run;
            kernel.info(p, chunks, tally);
            EXPECT_EQ(tally.count, count);
            PX482::DictionaryInfo info = {1, 2, 3};
            PX482::detail::EndInfo(tally, info);
            EXPECT_EQ(info.count, std::min(count, size_max));
            EXPECT_EQ(info.shortest, std::min(shortest, size_max));
            EXPECT_EQ(info.longest, std::min(longest, size_max));

            std::vector<std::size_t> slots(limit + 1, c.slot);
            LengthTally length_tally = {slots.data(), limit, 0};
            length_tally.run = c.run;
            kernel.lengths(p, chunks, length_tally);
            PX482::detail::EndLengths(length_tally);
            EXPECT_EQ(slots, expected_slots);
        }
    }
}

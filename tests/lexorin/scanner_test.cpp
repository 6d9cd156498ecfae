// The block scanner must give exactly the words of `stream >> word`. These
// tests compare the two on random bytes, on the real file path and on the
// in-memory splitter, with block sizes small enough that words cross every
// kind of block edge. Every scan kernel that this build has and this machine
// runs (the portable one always) is checked on its own: its white-space masks
// against a byte-by-byte reference, and its words against a plain splitter.
#include <WordWalk.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fstream>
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

Words ReaderWords(const std::string& path, std::size_t block,
                  const ScanKernel& kernel = ChosenKernel())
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
        EXPECT_EQ(IsWhiteSpace(static_cast<unsigned char>(b)),
                  classic.is(std::ctype_base::space, c))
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
                SCOPED_TRACE(std::string(kernel.name) + ", round " +
                             std::to_string(round) + ", size " + std::to_string(size) +
                             ", block " + std::to_string(block));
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
    bytes += std::string(DictionaryReader::kDefaultBlock - bytes.size() % DictionaryReader::kDefaultBlock, 'E');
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

    static std::size_t Wanted(unsigned char first) { return 1 + first % 5; }
    std::size_t Keep(unsigned char first) const { return Wanted(first); }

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
            EXPECT_EQ(words, (Words{"one", "two", "three"}));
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
            for (std::size_t stop_after : {std::size_t(0), std::size_t(1), std::size_t(77),
                                           std::size_t(300)}) {
                SCOPED_TRACE(std::string(kernel.name) + ", block " +
                             std::to_string(block) + ", stop after " +
                             std::to_string(stop_after));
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
    const std::vector<ScanKernel> kernels = UsableKernels();
    ASSERT_FALSE(kernels.empty());
    EXPECT_STREQ(kernels.front().name, "plain");
    EXPECT_STREQ(ChosenKernel().name, kernels.back().name);
    EXPECT_EQ(ChosenKernel().fn, kernels.back().fn);
    std::vector<std::string> names;
    for (const ScanKernel& kernel : kernels)
        names.push_back(kernel.name);
#if TEXTKIT_PORTABLE
    // The portable build has no vector kernel at all.
    EXPECT_EQ(names, std::vector<std::string>{"plain"});
#elif defined(__x86_64__)
    // SSE2 is part of x86-64, so every x86-64 build runs it; AVX2 comes
    // after it where the processor has it.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[1], "sse2");
    if (names.size() > 2) {
        EXPECT_EQ(names[2], "avx2");
    }
    EXPECT_LE(names.size(), 3u);
#elif defined(__aarch64__)
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "neon"}));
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
            ASSERT_EQ(MaskOf(kernel, chunk.get()),
                      ReferenceMask(chunk.get()))
                << "all bytes " << b;
            for (unsigned at = 0; at < 64; ++at) {
                for (unsigned i = 0; i < 64; ++i)
                    chunk[i] = static_cast<unsigned char>(random());
                chunk[at] = static_cast<unsigned char>(b);
                ASSERT_EQ(MaskOf(kernel, chunk.get()),
                          ReferenceMask(chunk.get()))
                    << "byte " << b << " at " << at;
            }
        }
        const std::size_t size = 64 + 63;
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
        for (int round = 0; round < 2000; ++round) {
            for (std::size_t i = 0; i < size; ++i) {
                // Half the bytes from the white-space set and its neighbours.
                static const unsigned char kNear[] = {0, 8, 9, 10, 11, 12, 13, 14, 31, 32, 33,
                                                      0x80, 0x89, 0x8D, 0xA0, 0xFF};
                buffer[i] = (random() & 1) ? kNear[random() % sizeof kNear]
                                           : static_cast<unsigned char>(random());
            }
            for (std::size_t offset = 0; offset + 64 <= size; ++offset)
                ASSERT_EQ(MaskOf(kernel, buffer.get() + offset),
                          ReferenceMask(buffer.get() + offset))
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
                    SCOPED_TRACE(std::string(kernel.name) + ", length " +
                                 std::to_string(length) + ", flavour " +
                                 std::to_string(flavour) + ", block " + std::to_string(block));
                    ASSERT_EQ(SplitterWordsIn(bytes, kernel, [&] { return block; }), expected);
                }
                SCOPED_TRACE(std::string(kernel.name) + ", length " +
                             std::to_string(length) + ", random blocks");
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
                SCOPED_TRACE(std::string(kernel.name) + ", round " +
                             std::to_string(round) + ", block " + std::to_string(block));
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
    GuardedPages() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
    {
        void* map = mmap(nullptr, 4 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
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

    bool Ok() const { return map_ != nullptr; }
    unsigned char* Begin() const { return map_ + page_; }   // right after a guard
    unsigned char* End() const { return map_ + 3 * page_; } // right before one
    std::size_t Size() const { return 2 * page_; }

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
    for (const ScanKernel& kernel : UsableKernels()) {
        for (std::size_t chunks : {std::size_t(1), std::size_t(2), std::size_t(3),
                                   std::size_t(17), pages.Size() / 64}) {
            const unsigned char* ends_flush = pages.End() - 64 * chunks;
            for (const unsigned char* p : {ends_flush, static_cast<const unsigned char*>(pages.Begin())}) {
                SCOPED_TRACE(std::string(kernel.name) + ", " + std::to_string(chunks) +
                             " chunks " + (p == ends_flush ? "ending at" : "starting at") +
                             " a guard page");
                std::vector<std::uint64_t> masks(chunks);
                kernel.fn(p, chunks, masks.data());
                for (std::size_t k = 0; k < chunks; ++k)
                    ASSERT_EQ(masks[k], ReferenceMask(p + 64 * k)) << "chunk " << k;
            }
        }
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

// WordsStartingWith counts in 64 bits and hands the count back through this
// clamp; a dictionary of 2^31 + 5 matching words must give INT_MAX, not the
// wrapped -2147483643. A real file of that size is out of reach for a unit
// test, so the clamp is checked on its own around every edge.
TEST(WordScanner, CountsClampAtIntMax)
{
    const unsigned long long int_max = static_cast<unsigned long long>(INT_MAX);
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
        {1ULL << 32, INT_MAX},
        {(1ULL << 32) + 7, INT_MAX}, // would wrap to 7
        {~0ULL, INT_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        EXPECT_EQ(PX482::detail::ClampToInt(c.count), c.expected);
    }
}

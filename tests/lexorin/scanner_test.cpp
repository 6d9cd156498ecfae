// The block scanner must give exactly the words of `stream >> word`. These
// tests compare the two on random bytes, on the real file path and on the
// in-memory splitter, with block sizes small enough that words cross every
// kind of block edge.
#include <WordScanner.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <locale>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"

using PX482::detail::DictionaryReader;
using PX482::detail::IsWhiteSpace;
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

Words ReaderWords(const std::string& path, std::size_t block)
{
    Words words;
    DictionaryReader reader(block);
    EXPECT_TRUE(reader.Open(path));
    reader.ForEachWord([&](const char* text, std::size_t size) {
        words.push_back(std::string(text, size));
        return true;
    });
    return words;
}

// Splits `bytes` handed over in random-sized blocks.
Words SplitterWords(const std::string& bytes, std::mt19937& random, std::size_t max_block)
{
    Words words;
    auto visit = [&](const char* text, std::size_t size) {
        words.push_back(std::string(text, size));
        return true;
    };
    WordSplitter splitter;
    std::size_t at = 0;
    std::vector<char> block;
    while (at < bytes.size()) {
        const std::size_t size = std::min<std::size_t>(
            bytes.size() - at, 1 + random() % max_block);
        block.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
        block.push_back('x'); // the scratch byte the splitter may overwrite
        EXPECT_TRUE(splitter.Feed(block.data(), size, visit));
        at += size;
    }
    EXPECT_TRUE(splitter.Finish(visit));
    return words;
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
        for (std::size_t block : blocks) {
            if (block < 64 && size > 5000)
                continue; // one read per byte or two: slow, and small files cover it
            SCOPED_TRACE("round " + std::to_string(round) + ", size " + std::to_string(size) +
                         ", block " + std::to_string(block));
            EXPECT_EQ(ReaderWords(path, block), expected);
        }
    }
}

TEST(WordScanner, WordsAtAndAcrossBlockEdges)
{
    TempDir dir;
    const std::size_t block = 8;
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
    };
    int n = 0;
    for (const std::string& content : cases) {
        SCOPED_TRACE("case #" + std::to_string(n));
        const std::string path = dir.Write("e" + std::to_string(n++), content);
        EXPECT_EQ(ReaderWords(path, block), StreamWordsOfFile(path));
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
    const Words words = ReaderWords(path, DictionaryReader::kDefaultBlock);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], "first");
    EXPECT_EQ(words[1].size(), 3 * DictionaryReader::kDefaultBlock + 11);
    EXPECT_EQ(words[3], "after");
    EXPECT_EQ(words, StreamWordsOfFile(path));
}

TEST(WordScanner, SplitterMatchesStreamExtractionInMemory)
{
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = RandomBytes(random, random() % 3000);
        std::istringstream in(bytes);
        const Words expected = StreamWords(in);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(SplitterWords(bytes, random, 1 + round % 40), expected);
    }
}

TEST(WordScanner, VisitorCanStopTheScan)
{
    TempDir dir;
    const std::string path = dir.Write("s", "one two three four five");
    for (std::size_t block : {std::size_t(1), std::size_t(4), std::size_t(1024)}) {
        SCOPED_TRACE("block " + std::to_string(block));
        Words words;
        DictionaryReader reader(block);
        ASSERT_TRUE(reader.Open(path));
        reader.ForEachWord([&](const char* text, std::size_t size) {
            words.push_back(std::string(text, size));
            return words.size() < 3;
        });
        EXPECT_EQ(words, (Words{"one", "two", "three"}));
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

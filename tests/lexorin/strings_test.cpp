#include <Lexorin.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

using PX482::StringUtils;
using Pieces = std::vector<std::string>;

TEST(UpperCase, FoldsOnlyAsciiLowerCaseLetters)
{
    std::string text = "Hello, World! 123";
    std::string& result = StringUtils::UpperCase(text);
    EXPECT_EQ(&result, &text);
    EXPECT_EQ(text, "HELLO, WORLD! 123");

    std::string empty;
    EXPECT_EQ(StringUtils::UpperCase(empty), "");

    // Every byte value: only 0x61..0x7A change, each by exactly 0x20.
    std::string all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    StringUtils::UpperCase(all);
    ASSERT_EQ(all.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        const int expected = (b >= 'a' && b <= 'z') ? b - 32 : b;
        EXPECT_EQ(static_cast<unsigned char>(all[static_cast<std::size_t>(b)]), expected)
            << "byte " << b;
    }

    std::string accented = "\xC3\xA9t\xE9 `{";
    StringUtils::UpperCase(accented);
    EXPECT_EQ(accented, "\xC3\xA9T\xE9 `{");
}

TEST(Tokenize, SplitsAtRunsOfSpacesOnly)
{
    struct Case {
        std::string input;
        Pieces expected;
    };
    const Case cases[] = {
        {"  the quick  brown ", {"the", "quick", "brown"}},
        {"", {}},
        {"   ", {}},
        {"a\tb", {"a\tb"}},
        {"word", {"word"}},
        {"a b", {"a", "b"}},
        {" x", {"x"}},
        {"x ", {"x"}},
        {"line\r\nnext one", {"line\r\nnext", "one"}},
        {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("input: \"" + c.input + "\"");
        const std::string before = c.input;
        EXPECT_EQ(StringUtils::Tokenize(c.input), c.expected);
        EXPECT_EQ(c.input, before);
    }
}

TEST(WordWrap, WorkedExamples)
{
    struct Case {
        std::string line;
        std::size_t width;
        Pieces expected;
    };
    const Case cases[] = {
        {"the quick brown fox", 10, {"the quick", "brown fox"}},
        {"the quick brown fox jumps over the lazy dog", 10,
            {"the quick", "brown fox", "jumps over", "the lazy", "dog"}},
        {"the quick brown fox jumps over the lazy dog", 15,
            {"the quick brown", "fox jumps over", "the lazy dog"}},
        {"abcdefghijkl", 5, {"abcdefghijkl"}},
        {"ab cdefghij k", 4, {"ab", "cdefghij", "k"}},
        {"hello world", 5, {"hello", "world"}},
        {"hello world", 6, {"hello", "world"}},
        {"hello", 5, {"hello"}},
        {"abc ", 3, {"abc", ""}},
        {"abc  ", 3, {"abc", " "}},
        {"ab  cd", 3, {"ab ", "cd"}},
        {"a b c d e", 3, {"a b", "c d", "e"}},
        {"ab cd", 0, {"ab", "cd"}},
        {"ab  cd", 0, {"ab", "", "cd"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line: \"" + c.line + "\", width " + std::to_string(c.width));
        EXPECT_EQ(StringUtils::WordWrap(c.line, c.width), c.expected);
    }
}

TEST(WordWrap, EdgeCases)
{
    struct Case {
        std::string line;
        std::size_t width;
        Pieces expected;
    };
    const std::string nul("ab\0cd ef", 8);
    const Case cases[] = {
        // The empty line is one empty piece at every width.
        {"", 0, {""}},
        {"", 7, {""}},
        // A line that fits comes back whole, spaces and all.
        {" ab ", 4, {" ab "}},
        {" ab ", 100, {" ab "}},
        {" ab ", static_cast<std::size_t>(-1), {" ab "}},
        {" ", 0, {"", ""}},
        // A NUL met at a candidate break ends the wrapping.
        {nul, 2, {"ab"}},
        // ... and so does one met while an over-long word is taken whole.
        {std::string("abc\0d e", 7), 1, {"abc"}},
        // A NUL inside a window or inside the last piece is copied.
        {std::string("a\0b cd", 6), 4, {std::string("a\0b", 3), "cd"}},
        {std::string("ab c\0d", 6), 3, {"ab", std::string("c\0d", 3)}},
        // Breaking at the very last character leaves an empty last piece.
        {"abcd efgh ", 4, {"abcd", "efgh", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line: \"" + c.line + "\", width " + std::to_string(c.width));
        EXPECT_EQ(StringUtils::WordWrap(c.line, c.width), c.expected);
    }
}

// When the last space of a window is the window's first character, that
// break gives an empty piece and wrapping resumes right after it: the word
// behind it is not glued to the space.
TEST(WordWrap, SpaceAtWindowStartGivesEmptyPieceThenWrapsOn)
{
    struct Case {
        std::string line;
        std::size_t width;
        Pieces expected;
    };
    const Case cases[] = {
        {"hello  world", 5, {"hello", "", "world"}},
        {" abcdef", 3, {"", "abcdef"}},
        {" abcdef gh", 4, {"", "abcdef", "gh"}},
        {"ab  cdefg", 2, {"ab", "", "cdefg"}},
        // A space after the dropped one but before the window end is kept.
        {"ab   cdefg", 2, {"ab", " ", "cdefg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("line: \"" + c.line + "\", width " + std::to_string(c.width));
        EXPECT_EQ(StringUtils::WordWrap(c.line, c.width), c.expected);
    }
}

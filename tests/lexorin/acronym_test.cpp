/*
 * Tests AcronymToWord on small dictionaries written into a scratch folder. A word is listed when
 * its first letter matches the acronym's first letter, the acronym's later letters follow in that
 * order, and maxlen is zero or the word is no longer than maxlen; letters a to z match in either
 * case. The scan stops at the first word whose first byte is past the acronym's, so the order of
 * the file decides what is reached. Every call appends to the vector and returns scrFILE_OK, even
 * when nothing matches.
 */
#include <Lexorin.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempDir.h"

using PX482::SpellChecker;
using Words = std::vector<std::string>;

TEST(AcronymToWord, ExpandsAgainstSortedDictionary)
{
    TempDir dir;
    const SpellChecker checker(dir.Write("c.txt", "cap\ncompute\nComputer\ncoupled\ncup\ndog\n"));
    struct Case {
        std::string acronym;
        std::size_t maxlen;
        Words expected;
    };
    // A maxlen of 0 sets no limit, while 7 drops the eight letters of Computer and keeps compute.
    // "cup" takes coupled (c, then u, then p), but "cpu" skips it because no u follows its p. "cc"
    // finds nothing, because the second c must come after the first letter.
    const Case cases[] = {
        {"cpu", 0, {"compute", "Computer"}},
        {"CPU", 0, {"compute", "Computer"}},
        {"cPu", 0, {"compute", "Computer"}},
        {"cpu", 7, {"compute"}},
        {"cpu", 8, {"compute", "Computer"}},
        {"cpu", 3, {}},
        {"c", 0, {"cap", "compute", "Computer", "coupled", "cup"}},
        {"c", 3, {"cap", "cup"}},
        {"dg", 0, {"dog"}},
        {"bx", 0, {}},
        {"cc", 0, {}},
        {"", 0, {}},
        {"cmpt", 0, {"compute", "Computer"}},
        {"cup", 0, {"coupled", "cup"}},
        {"cu", 3, {"cup"}},
        {"d", 0, {"dog"}},
        {"e", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("acronym \"" + c.acronym + "\", maxlen " + std::to_string(c.maxlen));
        Words words;
        EXPECT_EQ(checker.AcronymToWord(c.acronym, words, c.maxlen), SpellChecker::scrFILE_OK);
        EXPECT_EQ(words, c.expected);
    }
}

TEST(AcronymToWord, AppendsAfterWhatTheVectorHeld)
{
    TempDir dir;
    const SpellChecker checker(dir.Write("c.txt", "cap\ncompute\nComputer\ncoupled\ncup\ndog\n"));
    // Earlier contents stay at the front, and each call only appends.
    Words words {"x"};
    EXPECT_EQ(checker.AcronymToWord("cpu", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"x", "compute", "Computer"}));
    EXPECT_EQ(checker.AcronymToWord("dg", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"x", "compute", "Computer", "dog"}));
    // The acronym is passed as a const string and keeps its case; this third call adds compute and
    // Computer again, so the vector holds 6.
    const std::string acronym = "cPu";
    EXPECT_EQ(checker.AcronymToWord(acronym, words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(acronym, "cPu");
    EXPECT_EQ(words.size(), 6u);
}

TEST(AcronymToWord, RepeatedLettersAndDuplicates)
{
    TempDir dir;
    // aba is in the file twice and is listed twice; baa starts with b, which is past a, so the
    // scan ends there.
    const SpellChecker checker(dir.Write("r.txt", "Aa\naardvark\naba\naba\nbaa\n"));
    Words words;
    // The second A must come after the first letter's place.
    EXPECT_EQ(checker.AcronymToWord("aa", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"Aa", "aardvark", "aba", "aba"}));
    words.clear();
    // aba holds only two a's, so only aardvark has three.
    EXPECT_EQ(checker.AcronymToWord("aaa", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"aardvark"}));
    words.clear();
    // Bytes other than a to z match only themselves.
    const SpellChecker hyphen(dir.Write("h.txt", "x-ray\nxray\n"));
    EXPECT_EQ(hyphen.AcronymToWord("x-", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"x-ray"}));
}

TEST(AcronymToWord, LengthLimitIsTestedBeforeTheStop)
{
    TempDir dir;
    // The file is not sorted. With no limit, database's d is past c, so the scan stops before cpu.
    // With maxlen 5, database's eight bytes fail the length test first and the scan goes on to
    // cpu.
    const SpellChecker checker(dir.Write("u.txt", "cup\ndatabase\ncpu\n"));
    Words words;
    EXPECT_EQ(checker.AcronymToWord("cpu", words, 5), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"cpu"}));
    words.clear();
    EXPECT_EQ(checker.AcronymToWord("cpu", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_TRUE(words.empty());
}

// The stop test compares first bytes as signed 8-bit values: a byte from
// 0x80 up is lower than every ASCII byte.
TEST(AcronymToWord, HighFirstBytesCompareAsSigned)
{
    TempDir dir;
    // As a signed byte, 0xC3 is negative and so lower than c: the scan passes été and reaches cpu.
    const SpellChecker utf8(dir.Write("u.txt", "cup\n\xC3\xA9t\xC3\xA9\ncpu\n"));
    Words words;
    EXPECT_EQ(utf8.AcronymToWord("cpu", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"cpu"}));

    // An acronym that starts with a high byte: the first ASCII word ends it.
    const SpellChecker high(dir.Write("h.txt",
        "\xC3\xA9t\xC3\xA9\napple\n\xC3\xA9"
        "cole\n"));
    words.clear();
    // apple's a is positive and so past the negative 0xC3, which means école after it is never
    // reached.
    EXPECT_EQ(high.AcronymToWord("\xC3", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"\xC3\xA9t\xC3\xA9"}));
    words.clear();
    EXPECT_EQ(high.AcronymToWord("\xC3\xA9\xC3", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"\xC3\xA9t\xC3\xA9"}));

    // 0x7F is the highest signed byte: it passes every word before it.
    const SpellChecker del(dir.Write("d.txt", "zz\n\xFFz\n\x7Fq\n"));
    words.clear();
    EXPECT_EQ(del.AcronymToWord("\x7F", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"\x7Fq"}));
}

TEST(AcronymToWord, LayoutsGiveTheSameList)
{
    TempDir dir;
    // CRLF endings, a missing final newline, and runs of spaces, tabs and blank lines all split
    // the words the same way.
    const std::string layouts[] = {
        "cap\ncompute\nComputer\ncoupled\ncup\ndog\n",
        "cap\r\ncompute\r\nComputer\r\ncoupled\r\ncup\r\ndog",
        "cap compute\tComputer \t coupled\n\ncup\tdog",
    };
    int n = 0;
    for (const std::string& layout : layouts) {
        SCOPED_TRACE("layout #" + std::to_string(n));
        Words words;
        EXPECT_EQ(SpellChecker(dir.Write("l" + std::to_string(n++), layout))
                      .AcronymToWord("cpu", words, 0),
            SpellChecker::scrFILE_OK);
        EXPECT_EQ(words, (Words {"compute", "Computer"}));
    }
    // An empty file, or one of white space only, returns scrFILE_OK and leaves "kept" alone.
    Words words {"kept"};
    EXPECT_EQ(SpellChecker(dir.Write("empty", "")).AcronymToWord("c", words, 0),
        SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"kept"}));
    EXPECT_EQ(SpellChecker(dir.Write("blank", " \n\t\r\n")).AcronymToWord("c", words, 0),
        SpellChecker::scrFILE_OK);
    EXPECT_EQ(words, (Words {"kept"}));
}

// A program outside the Lexorin tree: it writes a small dictionary next to
// itself, asks every query once and checks the answers. Exit status 0 means
// the installed package works.
#include <Lexorin.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

static int failures = 0;

static void Check(bool ok, const char* what)
{
    if (!ok) {
        std::printf("FAILED: %s\n", what);
        ++failures;
    }
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: app SCRATCH-FILE\n");
        return 2;
    }
    const std::string path = argv[1];
    {
        std::ofstream out(path.c_str(), std::ios::binary);
        out << "cap\r\ncompute\r\nComputer\r\ncoupled\r\ncup\r\ndog";
    }

    PX482::SpellChecker checker(path);
    PX482::DictionaryInfo info;
    Check(checker.GetInfo(info) == PX482::SpellChecker::scrFILE_OK, "GetInfo result");
    // Computer gives the longest, 8, and cap, cup and dog the shortest, 3.
    Check(info.shortest == 3 && info.longest == 8 && info.count == 6, "GetInfo values");
    Check(checker.SpellCheck("COUPLED") == PX482::SpellChecker::scrWORD_OK, "SpellCheck found");
    Check(checker.SpellCheck("cat") == PX482::SpellChecker::scrWORD_BAD, "SpellCheck missing");

    // A size of 9 makes index 8 valid. Index 3 counts cap, cup and dog, index 7 counts compute and
    // coupled, and index 8 counts Computer.
    std::vector<std::size_t> lengths(9, 0);
    Check(checker.WordLengths(lengths, 8) == PX482::SpellChecker::scrFILE_OK, "WordLengths result");
    Check(lengths[3] == 3 && lengths[7] == 2 && lengths[8] == 1, "WordLengths values");

    int count = -1;
    // The uppercase 'C' counts the lowercase c words too: five of them.
    Check(checker.WordsStartingWith('C', count) == PX482::SpellChecker::scrFILE_OK && count == 5,
        "WordsStartingWith");

    std::vector<std::string> words;
    Check(checker.AcronymToWord("cpu", words, 0) == PX482::SpellChecker::scrFILE_OK,
        "AcronymToWord result");
    Check(words.size() == 2 && words[0] == "compute" && words[1] == "Computer",
        "AcronymToWord values");

    std::string text = "mixed Case";
    Check(PX482::StringUtils::UpperCase(text) == "MIXED CASE", "UpperCase");
    // The two spaces leave an empty piece between the two words.
    std::vector<std::string> pieces = PX482::StringUtils::WordWrap("hello  world", 5);
    Check(pieces.size() == 3 && pieces[0] == "hello" && pieces[1].empty() && pieces[2] == "world",
        "WordWrap");
    Check(PX482::StringUtils::Tokenize("  a  b ").size() == 2 && PX482::SPACE == ' ', "Tokenize");

    // Constructing with a missing file does not fail; the first query reports it.
    PX482::SpellChecker missing(path + ".missing");
    Check(missing.SpellCheck("cap") == PX482::SpellChecker::scrFILE_ERR_OPEN, "missing file");

    std::printf("%s\n", failures == 0 ? "consumer: all checks passed" : "consumer: checks failed");
    return failures == 0 ? 0 : 1;
}

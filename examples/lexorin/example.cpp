// Asks a dictionary file every question Lexorin knows, then wraps a line.
//
// usage: lexorin_example DICTIONARY
#include <Lexorin.h>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::printf("usage: %s DICTIONARY\n", argv[0]);
        return 2;
    }
    using PX482::SpellChecker;
    const SpellChecker checker(argv[1]);

    PX482::DictionaryInfo info;
    if (checker.GetInfo(info) != SpellChecker::scrFILE_OK) {
        std::printf("cannot open %s\n", argv[1]);
        return 1;
    }
    std::printf("%zu words, %zu to %zu letters long\n", info.count, info.shortest, info.longest);

    // The search stops at the first word that sorts after the one asked for,
    // so the file must be in `LC_ALL=C sort -f` order.
    const char* const queries[] = {"Apple", "banana", "kiwi"};
    for (const char* word : queries)
        std::printf("%-8s %s\n", word,
            checker.SpellCheck(word) == SpellChecker::scrWORD_OK ? "found" : "not found");

    std::vector<std::size_t> lengths(info.longest + 1, 0);
    checker.WordLengths(lengths, info.longest);
    for (std::size_t n = 1; n < lengths.size(); ++n)
        if (lengths[n] != 0)
            std::printf("%zu word%s of %zu letters\n", lengths[n], lengths[n] == 1 ? "" : "s", n);

    int count = 0;
    checker.WordsStartingWith('c', count);
    std::printf("%d %s with c\n", count, count == 1 ? "word starts" : "words start");

    std::vector<std::string> words;
    checker.AcronymToWord("cpu", words, 0);
    std::printf("cpu could stand for:");
    for (const std::string& word : words)
        std::printf(" %s", word.c_str());
    std::printf("\n");

    const std::vector<std::string> lines =
        PX482::StringUtils::WordWrap("the quick brown fox jumps over the lazy dog", 15);
    for (const std::string& line : lines)
        std::printf("|%s|\n", line.c_str());
    return 0;
}

// Asks a dictionary file every question Lexorin knows.
//
// usage: lexorin_example DICTIONARY
#include <Lexorin.h>

#include <algorithm>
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
    std::printf("%zu word%s, %zu to %zu letters long\n", info.count, info.count == 1 ? "" : "s",
        info.shortest, info.longest);

    // The search stops at the first word that sorts after the one asked for,
    // so the file must be in `LC_ALL=C sort -f` order.
    const char* const queries[] = {"Apple", "banana", "kiwi"};
    for (const char* word : queries)
        std::printf("%-8s %s\n", word,
            checker.SpellCheck(word) == SpellChecker::scrWORD_OK ? "found" : "not found");

    // A fixed cap, not the longest word, sizes the vector: a dictionary that
    // is one word of 500 MB would otherwise ask for 4 GB of counters. Words
    // past the cap are not tallied; they are the rest of GetInfo's count.
    const std::size_t cap = 64;
    std::vector<std::size_t> lengths(std::min(info.longest, cap) + 1, 0);
    checker.WordLengths(lengths, lengths.size() - 1);
    std::size_t tallied = 0;
    const char* separator = " ";
    std::printf("words by length:");
    for (std::size_t n = 1; n < lengths.size(); ++n) {
        tallied += lengths[n];
        if (lengths[n] != 0) {
            std::printf("%s%zu of %zu", separator, lengths[n], n);
            separator = ", ";
        }
    }
    if (info.count > tallied)
        std::printf("%s%zu of more than %zu", separator, info.count - tallied, cap);
    std::printf(" letters\n");

    int count = 0;
    checker.WordsStartingWith('c', count);
    std::printf("%d %s with c\n", count, count == 1 ? "word starts" : "words start");

    std::vector<std::string> words;
    checker.AcronymToWord("cpu", words, 0);
    std::printf("cpu could stand for:");
    for (const std::string& word : words)
        std::printf(" %s", word.c_str());
    std::printf("\n");
    return 0;
}

// Runs one Lexorin query, or the plain stream loop it is measured against,
// over a dictionary file and prints the result, so that bench/lexorin.sh can
// time each as a separate command next to `wc -w`.
//
// usage: lexorin_bench info|lengths|spell|stream DICTIONARY
#include <Lexorin.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: lexorin_bench info|lengths|spell|stream DICTIONARY\n");
        return 2;
    }
    const char* mode = argv[1];
    const PX482::SpellChecker checker(argv[2]);
    if (std::strcmp(mode, "info") == 0) {
        PX482::DictionaryInfo info;
        if (checker.GetInfo(info) != PX482::SpellChecker::scrFILE_OK)
            return 1;
        std::printf("%zu words, %zu to %zu bytes\n", info.count, info.shortest, info.longest);
    } else if (std::strcmp(mode, "lengths") == 0) {
        std::vector<std::size_t> lengths(64, 0);
        if (checker.WordLengths(lengths, 63) != PX482::SpellChecker::scrFILE_OK)
            return 1;
        for (std::size_t n = 1; n < lengths.size(); ++n)
            if (lengths[n] != 0)
                std::printf("%zu: %zu\n", n, lengths[n]);
    } else if (std::strcmp(mode, "spell") == 0) {
        // No folded word sorts after a lone 0xFF byte, so the search reads
        // the whole file whatever its order.
        const PX482::SpellChecker::SCResult result = checker.SpellCheck("\xFF");
        if (result == PX482::SpellChecker::scrFILE_ERR_OPEN)
            return 1;
        std::printf("%s\n", result == PX482::SpellChecker::scrWORD_OK ? "found" : "not found");
    } else if (std::strcmp(mode, "stream") == 0) {
        std::ifstream in(argv[2], std::ios::binary);
        if (!in)
            return 1;
        std::string word;
        std::size_t count = 0;
        while (in >> word)
            ++count;
        std::printf("%zu words\n", count);
    } else {
        std::printf("unknown mode: %s\n", mode);
        return 2;
    }
    return 0;
}

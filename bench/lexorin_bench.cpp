// Runs one Lexorin query, or the plain stream loop it is measured against,
// over a dictionary file and prints the result, so that bench/lexorin.sh can
// time each as a separate command next to `wc`.
//
// usage: lexorin_bench info|lengths|spell|stream DICTIONARY
//        lexorin_bench kernels
//        lexorin_bench scan-KERNEL DICTIONARY
//
// `kernels` lists the word-scan kernels this build runs on this machine;
// scan-KERNEL (scan-portable, scan-sse2, scan-avx2, ...) runs GetInfo's scan
// with that kernel forced, so that the kernels can be timed side by side.
#include <Lexorin.h>
#include <WordScanner.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// GetInfo's per-word step, for the forced-kernel scans.
struct InfoStep {
    std::size_t shortest;
    std::size_t longest;
    std::size_t count;

    bool operator()(const char*, std::size_t size)
    {
        if (size > longest)
            longest = size;
        if (size < shortest)
            shortest = size;
        ++count;
        return true;
    }
};

int Scan(const char* name, const char* path)
{
    for (PX482::detail::ScanKernel kernel : PX482::detail::AvailableKernels()) {
        if (std::strcmp(PX482::detail::KernelName(kernel), name) != 0)
            continue;
        PX482::detail::DictionaryReader reader(PX482::detail::DictionaryReader::kDefaultBlock,
                                               kernel);
        if (!reader.Open(path))
            return 1;
        InfoStep step = {std::numeric_limits<std::size_t>::max(), 0, 0};
        reader.ForEachWord(step);
        std::printf("%zu words, %zu to %zu bytes\n", step.count, step.shortest, step.longest);
        return 0;
    }
    std::printf("kernel %s is not available here\n", name);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "kernels") == 0) {
        for (PX482::detail::ScanKernel kernel : PX482::detail::AvailableKernels())
            std::printf("%s%s\n", PX482::detail::KernelName(kernel),
                        kernel == PX482::detail::BestKernel() ? " (used)" : "");
        return 0;
    }
    if (argc != 3) {
        std::printf("usage: lexorin_bench info|lengths|spell|stream|scan-KERNEL DICTIONARY\n"
                    "       lexorin_bench kernels\n");
        return 2;
    }
    const char* mode = argv[1];
    const PX482::SpellChecker checker(argv[2]);
    if (std::strncmp(mode, "scan-", 5) == 0) {
        return Scan(mode + 5, argv[2]);
    } else if (std::strcmp(mode, "info") == 0) {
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

// Runs one Lexorin query, or the plain stream loop it is measured against,
// over a dictionary file and prints the result, so that bench/lexorin.sh can
// time each as a separate command next to `wc`.
//
// usage: lexorin_bench info|lengths|spell|first|acronym|stream|read DICTIONARY
//        lexorin_bench kernels
//        lexorin_bench scan-KERNEL DICTIONARY
//
// `kernels` lists the scan kernels this build runs on this machine, the one
// the queries use marked; scan-KERNEL (scan-plain, scan-sse2, scan-avx2, ...)
// runs GetInfo's scan with that kernel instead, so that the kernels can be
// timed side by side.
#include <DictionaryScans.h>
#include <Lexorin.h>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

int PrintInfo(const PX482::DictionaryInfo& info)
{
    return std::printf("%zu words, %zu to %zu bytes\n", info.count, info.shortest, info.longest) <
        0;
}

int Scan(const char* name, const char* path)
{
    for (const PX482::detail::ScanKernel& kernel : PX482::detail::UsableKernels()) {
        if (std::strcmp(kernel.name, name) != 0)
            continue;
        PX482::DictionaryInfo info;
        if (!PX482::detail::InfoWithKernel(path, kernel, info))
            return 1;
        return PrintInfo(info);
    }
    std::printf("kernel %s is not available here\n", name);
    return 2;
}

// The floor under every query: the file read in the library's block size
// into one buffer, and nothing done with the bytes.
int BareRead(const char* path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0)
        return 1;
    std::vector<char> buffer(PX482::detail::DictionaryReader::kDefaultBlock);
    unsigned long long total = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        total += static_cast<unsigned long long>(n);
    }
    close(fd);
    return std::printf("%llu bytes\n", total) < 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "kernels") == 0) {
        const char* chosen = PX482::detail::ChosenKernel().name;
        for (const PX482::detail::ScanKernel& kernel : PX482::detail::UsableKernels())
            std::printf(
                "%s%s\n", kernel.name, std::strcmp(kernel.name, chosen) == 0 ? " (used)" : "");
        return 0;
    }
    if (argc != 3) {
        std::printf("usage: lexorin_bench "
                    "info|lengths|spell|first|acronym|stream|read|scan-KERNEL DICTIONARY\n"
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
        return PrintInfo(info);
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
    } else if (std::strcmp(mode, "first") == 0) {
        int count = 0;
        if (checker.WordsStartingWith('c', count) != PX482::SpellChecker::scrFILE_OK)
            return 1;
        std::printf("%d words start with c\n", count);
    } else if (std::strcmp(mode, "acronym") == 0) {
        // The words of Z come last in a sorted file: the scan reads all the
        // others first, and stops only after them.
        std::vector<std::string> words;
        if (checker.AcronymToWord("zz", words, 0) != PX482::SpellChecker::scrFILE_OK)
            return 1;
        std::printf("%zu words for zz\n", words.size());
    } else if (std::strcmp(mode, "read") == 0) {
        return BareRead(argv[2]);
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

// Fuzzes the dictionary word scanner against formatted string extraction:
// the words must be the same, in the same order, however the input is cut
// into blocks.
//
// Input: the first byte picks the block size (1..64), the rest is the text.
#include <WordScanner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t block = 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> expected;
    {
        std::istringstream in(text);
        std::string word;
        while (in >> word)
            expected.push_back(word);
    }

    // Whole input as one block, then in blocks of the chosen size.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t step = pass == 0 ? (text.empty() ? 1 : text.size()) : block;
        std::vector<std::string> words;
        auto visit = [&](const char* word, std::size_t length) {
            if (length == 0)
                std::abort();
            words.push_back(std::string(word, length));
            return true;
        };
        PX482::detail::WordSplitter splitter;
        std::vector<char> buffer;
        for (std::size_t at = 0; at < text.size(); at += step) {
            const std::size_t n = text.size() - at < step ? text.size() - at : step;
            buffer.assign(text.begin() + static_cast<std::ptrdiff_t>(at),
                          text.begin() + static_cast<std::ptrdiff_t>(at + n));
            buffer.push_back('\0'); // the scratch byte after the block
            if (!splitter.Feed(buffer.data(), n, visit))
                std::abort();
        }
        if (!splitter.Finish(visit))
            std::abort();
        if (words != expected)
            std::abort();
    }

    // Stopping after the k-th word hands over exactly the first k words.
    if (!expected.empty()) {
        const std::size_t stop_after = 1 + data[0] % expected.size();
        std::vector<std::string> words;
        auto visit = [&](const char* word, std::size_t length) {
            words.push_back(std::string(word, length));
            return words.size() < stop_after;
        };
        PX482::detail::WordSplitter splitter;
        std::vector<char> buffer(text.begin(), text.end());
        buffer.push_back('\0');
        const bool finished = splitter.Feed(buffer.data(), text.size(), visit) &&
                              splitter.Finish(visit);
        if (finished) // the visitor said stop, so the scan must report it
            std::abort();
        if (words.size() != stop_after ||
            !std::equal(words.begin(), words.end(), expected.begin()))
            std::abort();
    }
    return 0;
}

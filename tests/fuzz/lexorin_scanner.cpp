// Fuzzes the dictionary word scanner against formatted string extraction:
// the words must be the same, in the same order, however the input is cut
// into blocks, and whichever scan kernel splits it (every kernel this build
// has and this machine runs, the plain one always). Each kernel's
// white-space masks must also match a byte-by-byte test, on every 64-byte
// window of the input and on the whole chunks of it in one call.
//
// Input: the first byte picks the block size (1..64, or 65..192 when its top
// bit is set, around the 64-byte chunks), the rest is the text.
#include <WordSplitter.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using PX482::detail::ScanKernel;

std::uint64_t ReferenceMask(const unsigned char* p)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < 64; ++i)
        if (PX482::detail::IsWhiteSpace(p[i]))
            mask |= std::uint64_t(1) << i;
    return mask;
}

void CheckMasks(const ScanKernel& kernel, const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t at = 0; at + 64 <= text.size(); ++at) {
        std::uint64_t mask = 0;
        kernel.fn(bytes + at, 1, &mask);
        if (mask != ReferenceMask(bytes + at))
            std::abort();
    }
    // All whole chunks in one call, from a heap block of exactly their size.
    const std::size_t chunks = text.size() / 64;
    if (chunks == 0)
        return;
    std::unique_ptr<unsigned char[]> copy(new unsigned char[64 * chunks]);
    std::memcpy(copy.get(), bytes, 64 * chunks);
    std::vector<std::uint64_t> masks(chunks);
    kernel.fn(copy.get(), chunks, masks.data());
    for (std::size_t k = 0; k < chunks; ++k)
        if (masks[k] != ReferenceMask(copy.get() + 64 * k))
            std::abort();
}

void CheckKernel(const ScanKernel& kernel, const std::string& text, std::size_t block,
    const std::vector<std::string>& expected, std::size_t stop_choice)
{
    CheckMasks(kernel, text);

    // Whole input as one block, then in blocks of the chosen size. Each block
    // is copied into a heap buffer of exactly its size, so that a read past
    // it is caught.
    for (int pass = 0; pass < 2; ++pass) {
        const std::size_t step = pass == 0 ? (text.empty() ? 1 : text.size()) : block;
        std::vector<std::string> words;
        auto visit = [&](const char* word, std::size_t length) {
            if (length == 0)
                std::abort();
            words.push_back(std::string(word, length));
            return true;
        };
        PX482::detail::WordSplitter splitter(kernel);
        for (std::size_t at = 0; at < text.size(); at += step) {
            const std::size_t n = text.size() - at < step ? text.size() - at : step;
            std::unique_ptr<char[]> buffer(new char[n]);
            std::memcpy(buffer.get(), text.data() + at, n);
            if (!splitter.Feed(buffer.get(), n, visit))
                std::abort();
        }
        if (!splitter.Finish(visit))
            std::abort();
        if (words != expected)
            std::abort();
    }

    // Stopping after the k-th word hands over exactly the first k words.
    if (!expected.empty()) {
        const std::size_t stop_after = 1 + stop_choice % expected.size();
        std::vector<std::string> words;
        auto visit = [&](const char* word, std::size_t length) {
            words.push_back(std::string(word, length));
            return words.size() < stop_after;
        };
        PX482::detail::WordSplitter splitter(kernel);
        std::unique_ptr<char[]> buffer(new char[text.size()]);
        std::memcpy(buffer.get(), text.data(), text.size());
        const bool finished =
            splitter.Feed(buffer.get(), text.size(), visit) && splitter.Finish(visit);
        if (finished) // the visitor said stop, so the scan must report it
            std::abort();
        if (words.size() != stop_after || !std::equal(words.begin(), words.end(), expected.begin()))
            std::abort();
    }
}

// The chunk walks of GetInfo, WordLengths and WordsStartingWith, on the text
// padded with blanks to whole chunks (as the reader pads a file's last
// chunk), handed over `run` chunks per call (the last call the rest), each
// run from a heap block of exactly its size: one chunk per call, so that
// their state crosses every edge, and all of them in one, so that the walks
// that count several chunks at once count them in their registers.
void CheckChunkWalks(const ScanKernel& kernel, const std::string& text,
    const std::vector<std::string>& expected, unsigned char letter, std::size_t run)
{
    std::string padded = text;
    padded.append((64 - padded.size() % 64) % 64, ' ');
    PX482::detail::InfoTally info = {0, static_cast<std::size_t>(-1), 0, 0};
    std::vector<std::size_t> slots(65, 0);
    PX482::detail::LengthTally lengths = {slots.data(), 64, 0};
    PX482::detail::FirstTally first = {0, 0, letter, letter};
    for (std::size_t at = 0; at < padded.size(); at += 64 * run) {
        const std::size_t chunks = std::min(run, (padded.size() - at) / 64);
        std::unique_ptr<unsigned char[]> block(new unsigned char[64 * chunks]);
        std::memcpy(block.get(), padded.data() + at, 64 * chunks);
        kernel.info(block.get(), chunks, info);
        kernel.lengths(block.get(), chunks, lengths);
        kernel.first(block.get(), chunks, first);
    }
    // A word that runs up to the end of the text ends there, as at the end of
    // a file.
    if (info.run != lengths.run)
        std::abort();
    if (info.run != 0) {
        info.shortest = info.run < info.shortest ? info.run : info.shortest;
        info.longest = info.run > info.longest ? info.run : info.longest;
        if (info.run <= 64)
            ++slots[info.run];
    }
    std::size_t shortest = static_cast<std::size_t>(-1), longest = 0;
    std::vector<std::size_t> expected_slots(65, 0);
    std::uint64_t matches = 0;
    for (const std::string& word : expected) {
        shortest = word.size() < shortest ? word.size() : shortest;
        longest = word.size() > longest ? word.size() : longest;
        if (word.size() <= 64)
            ++expected_slots[word.size()];
        matches += static_cast<unsigned char>(word[0]) == letter;
    }
    if (info.count != expected.size() || info.shortest != shortest || info.longest != longest ||
        slots != expected_slots || first.matches != matches)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t block = (data[0] & 0x80) ? 65 + (data[0] & 0x7F) : 1 + data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> expected;
    {
        std::istringstream in(text);
        std::string word;
        while (in >> word)
            expected.push_back(word);
    }

    const PX482::detail::KernelList& kernels = PX482::detail::UsableKernels();
    for (const ScanKernel& kernel : kernels) {
        CheckKernel(kernel, text, block, expected, data[0]);
        CheckChunkWalks(kernel, text, expected, data[size - 1], 1);
        CheckChunkWalks(kernel, text, expected, data[size - 1], text.size() / 64 + 1);
    }
    return 0;
}

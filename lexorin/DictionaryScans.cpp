#include "DictionaryScans.h"

#include "Lexorin.h"

#include <limits>

namespace PX482 {
namespace detail {

// GetInfo, WordLengths and WordsStartingWith run a kernel's chunk walk over
// the whole file (ChunkWalk.h). SpellCheck and AcronymToWord pass over the
// chunks that cannot matter to them the same way, and from the first word
// that can, run a per-word step: a small function object that the word
// splitter (WordSplitter.h) runs inline for every word. Its counters are
// plain members: the splitter works on a local copy of it, so they stay in
// registers through the scan.
namespace {

// Compares each dictionary word, folded byte by byte on the fly, with the
// folded argument as std::string::compare would: unsigned bytes, and a prefix
// sorts first. A dictionary word that sorts after the argument ends the
// search, since in a sorted file the argument cannot follow.
// Most words differ from the argument in their first byte, so that byte
// alone decides through `rank`, a table made once per query: kBefore for a
// byte that folds below the argument's first, kSame for one that folds to
// it, kAfter above it (every byte, for the empty argument, which every word
// sorts after).
enum : unsigned char { kBefore, kSame, kAfter };

struct SpellStep {
    const unsigned char* wanted;
    std::size_t wanted_size;
    const unsigned char* rank;
    bool found;

    bool operator()(const char* text, std::size_t size)
    {
        const unsigned char* w = reinterpret_cast<const unsigned char*>(text);
        const unsigned char head = rank[w[0]];
        if (head != kSame)
            return head == kBefore; // before: read on; after: stop
        const std::size_t common = size < wanted_size ? size : wanted_size;
        for (std::size_t i = 1; i < common; ++i) {
            const unsigned char c = Fold(w[i]);
            if (c != wanted[i])
                return c < wanted[i]; // smaller: read on; greater: stop
        }
        if (size == wanted_size) {
            found = true;
            return false;
        }
        return size < wanted_size;
    }

    // The comparison above looks no further into a word than the length of
    // the argument; past that the lengths decide.
    std::size_t Keep(unsigned char) const
    {
        return wanted_size;
    }
};

struct AcronymStep {
    const std::string* uacronym;
    std::vector<std::string>* words;
    std::size_t maxlen;
    signed char first; // the folded acronym's first byte, as signed

    bool operator()(const char* text, std::size_t size)
    {
        // A word over the limit is not looked at, so it cannot end the scan.
        if (maxlen != 0 && size > maxlen)
            return true;
        // The first bytes are compared as signed 8-bit values, so a word that
        // starts with a byte from 0x80 up counts as lower than any ASCII
        // letter.
        const signed char head =
            static_cast<signed char>(Fold(static_cast<unsigned char>(text[0])));
        if (head > first)
            return false; // past the words of the acronym's first letter
        if (head != first)
            return true;
        // Each further letter must stand after the one matched before it;
        // the earliest occurrence is taken every time.
        std::size_t found = 0;
        for (std::size_t k = 1; k < uacronym->size(); ++k) {
            const unsigned char c = static_cast<unsigned char>((*uacronym)[k]);
            std::size_t at = found + 1;
            while (at < size && Fold(static_cast<unsigned char>(text[at])) != c)
                ++at;
            if (at >= size)
                return true;
            found = at;
        }
        words->push_back(std::string(text, size));
        return true;
    }

    // Only a word that starts with the acronym's first letter and is within
    // the limit can be listed, and only such a word is held whole; of any
    // other, the first byte and the length decide.
    std::size_t Keep(unsigned char head) const
    {
        if (static_cast<signed char>(Fold(head)) != first)
            return 1;
        return maxlen != 0 ? maxlen : static_cast<std::size_t>(-1);
    }
};

} // namespace

void InfoScan(DictionaryReader& reader, const ScanKernel& kernel, DictionaryInfo& info)
{
    InfoTally tally = {0, std::numeric_limits<std::uint64_t>::max(), 0, 0};
    reader.ForEachChunks([&](const unsigned char* p, std::size_t chunks) {
        kernel.info(p, chunks, tally);
        return true;
    });
    if (!reader.Failed())
        EndInfo(tally, info);
}

void EndInfo(InfoTally tally, DictionaryInfo& info)
{
    if (tally.run != 0) {
        tally.shortest = tally.run < tally.shortest ? tally.run : tally.shortest;
        tally.longest = tally.run > tally.longest ? tally.run : tally.longest;
    }
    // A file without words leaves the shortest with all bits set, which the
    // clamp keeps so on every build.
    info.shortest = ClampToSize(tally.shortest);
    info.longest = ClampToSize(tally.longest);
    info.count = ClampToSize(tally.count);
}

bool InfoWithKernel(const std::string& path, const ScanKernel& kernel, DictionaryInfo& info)
{
    DictionaryReader reader(DictionaryReader::kDefaultBlock, kernel);
    if (!reader.Open(path))
        return false;
    InfoScan(reader, kernel, info);
    return !reader.Failed();
}

void LengthScan(
    DictionaryReader& reader, const ScanKernel& kernel, std::size_t* slots, std::size_t limit)
{
    LengthTally tally = {slots, limit, 0};
    reader.ForEachChunks([&](const unsigned char* p, std::size_t chunks) {
        kernel.lengths(p, chunks, tally);
        return true;
    });
    if (!reader.Failed())
        EndLengths(tally);
}

void EndLengths(const LengthTally& tally)
{
    if (tally.run != 0 && tally.run <= tally.limit)
        AddClamped(tally.slots[tally.run], 1);
}

std::uint64_t FirstScan(DictionaryReader& reader, const ScanKernel& kernel, unsigned char letter)
{
    // The bytes that fold to the folded letter: itself, and its small letter
    // when it is one of A to Z.
    const unsigned char upper = Fold(letter);
    const unsigned char lower =
        (upper >= 'A' && upper <= 'Z') ? static_cast<unsigned char>(upper + 32) : upper;
    FirstTally tally = {0, 0, lower, upper};
    reader.ForEachChunks([&](const unsigned char* p, std::size_t chunks) {
        kernel.first(p, chunks, tally);
        return true;
    });
    return tally.matches;
}

bool SpellScan(DictionaryReader& reader, const ScanKernel& kernel, const std::string& word)
{
    std::string uword(word);
    StringUtils::UpperCase(uword);
    const unsigned first = uword.empty() ? 0 : static_cast<unsigned char>(uword[0]);
    unsigned char rank[256];
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned folded = Fold(static_cast<unsigned char>(c));
        rank[c] = uword.empty() || folded > first ? kAfter : folded == first ? kSame : kBefore;
    }
    // The words that fold below the argument's first byte come before it
    // and cannot end the search: the walk begins at the first word that
    // does not (every word, for the empty argument).
    SkipState skip = {0, static_cast<unsigned char>(first), 0};
    SpellStep step = {
        reinterpret_cast<const unsigned char*>(uword.data()), uword.size(), rank, false};
    reader.SkipThenForEachWord(
        [&](const unsigned char* p, std::size_t chunks) { return kernel.skip(p, chunks, skip); },
        step);
    return step.found;
}

void AcronymScan(DictionaryReader& reader, const ScanKernel& kernel, const std::string& acronym,
    std::vector<std::string>& words, std::size_t maxlen)
{
    std::string uacronym(acronym);
    StringUtils::UpperCase(uacronym);
    if (uacronym.empty())
        return;
    AcronymStep step = {&uacronym, &words, maxlen, static_cast<signed char>(uacronym[0])};
    // The words whose first byte is lower (as a signed value) are passed
    // over whatever their length: the walk begins at the first word that is
    // not. Flipping the top bit turns the signed order into the unsigned one
    // that the kernels compare in.
    SkipState skip = {0, static_cast<unsigned char>(uacronym[0] ^ 0x80), 0x80};
    reader.SkipThenForEachWord(
        [&](const unsigned char* p, std::size_t chunks) { return kernel.skip(p, chunks, skip); },
        step);
}

} // namespace detail
} // namespace PX482

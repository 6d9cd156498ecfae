#include "Lexorin.h"

#include "WordWalk.h"

#include <limits>

namespace PX482 {

namespace {

inline unsigned char Fold(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// The byte at index i, or NUL at and past the end: WordWrap treats the end
// of the line like a terminating NUL.
inline char At(const std::string& s, std::size_t i)
{
    return i < s.size() ? s[i] : '\0';
}

inline bool IsStop(char c)
{
    return c == SPACE || c == '\0';
}

} // namespace

// ---------------------------------------------------------------- StringUtils

std::string& StringUtils::UpperCase(std::string& string)
{
    for (std::string::iterator it = string.begin(); it != string.end(); ++it)
        *it = static_cast<char>(Fold(static_cast<unsigned char>(*it)));
    return string;
}

std::vector<std::string> StringUtils::WordWrap(const std::string& line,
                                               std::size_t wrap_length)
{
    std::vector<std::string> lines;
    const std::size_t length = line.size();
    std::size_t start = 0;
    std::size_t end = wrap_length;
    for (;;) {
        // The rest fits: it is the last piece, possibly empty.
        if (end >= length) {
            lines.push_back(line.substr(start));
            return lines;
        }
        if (IsStop(line[end])) {
            // The window ends right before a break.
            lines.push_back(line.substr(start, end - start));
        } else {
            // Break at the last space in the window. A space at `start`
            // itself yields an empty piece and wrapping goes on after it;
            // the word behind it is then cut by the next window.
            const std::size_t oldend = end;
            bool found = false;
            while (end > start) {
                --end;
                if (line[end] == SPACE) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                // One word fills the window and runs on: keep it whole.
                end = oldend;
                while (!IsStop(At(line, end)))
                    ++end;
            }
            lines.push_back(line.substr(start, end - start));
        }
        if (At(line, end) == '\0')
            return lines;
        // Here line[end] is the space of the break, which no piece keeps.
        start = end + 1;
        end = (wrap_length >= length - start) ? length : start + wrap_length;
    }
}

std::vector<std::string> StringUtils::Tokenize(const std::string& words)
{
    std::vector<std::string> tokens;
    std::size_t start = words.find_first_not_of(SPACE);
    while (start != std::string::npos) {
        const std::size_t end = words.find(SPACE, start);
        if (end == std::string::npos) {
            tokens.push_back(words.substr(start));
            break;
        }
        tokens.push_back(words.substr(start, end - start));
        start = words.find_first_not_of(SPACE, end);
    }
    return tokens;
}

// --------------------------------------------------------------- SpellChecker

SpellChecker::SpellChecker(const std::string& lexicon) : dictionary_(lexicon)
{
}

// Each query's per-word step is a small function object that the scanner
// runs inline for every word. Its counters are plain members: the scanner
// works on a local copy of it, so they stay in registers through the scan.
namespace {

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

    // Only the length counts: one byte of a long word is held.
    std::size_t Keep(unsigned char) const { return 1; }
};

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
    std::size_t Keep(unsigned char) const { return wanted_size; }
};

struct LengthStep {
    std::size_t* slots;
    std::size_t limit;

    bool operator()(const char*, std::size_t size)
    {
        if (size <= limit)
            ++slots[size];
        return true;
    }

    std::size_t Keep(unsigned char) const { return 1; }
};

struct FirstLetterStep {
    unsigned char wanted;
    unsigned long long matches;

    bool operator()(const char* text, std::size_t)
    {
        if (Fold(static_cast<unsigned char>(text[0])) == wanted)
            ++matches;
        return true;
    }

    std::size_t Keep(unsigned char) const { return 1; }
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

namespace detail {

bool InfoWithKernel(const std::string& path, const ScanKernel& kernel, DictionaryInfo& info)
{
    DictionaryReader reader(DictionaryReader::kDefaultBlock, kernel);
    if (!reader.Open(path))
        return false;
    InfoStep step = {std::numeric_limits<std::size_t>::max(), 0, 0};
    reader.ForEachWord(step);
    info.shortest = step.shortest;
    info.longest = step.longest;
    info.count = step.count;
    return true;
}

} // namespace detail

SpellChecker::SCResult SpellChecker::GetInfo(DictionaryInfo& info) const
{
    return detail::InfoWithKernel(dictionary_, detail::ChosenKernel(), info) ? scrFILE_OK
                                                                             : scrFILE_ERR_OPEN;
}

SpellChecker::SCResult SpellChecker::SpellCheck(const std::string& word) const
{
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    std::string uword(word);
    StringUtils::UpperCase(uword);
    unsigned char rank[256];
    for (unsigned c = 0; c < 256; ++c) {
        const unsigned folded = Fold(static_cast<unsigned char>(c));
        const unsigned first = uword.empty() ? 0 : static_cast<unsigned char>(uword[0]);
        rank[c] = uword.empty() || folded > first ? kAfter : folded == first ? kSame : kBefore;
    }
    SpellStep step = {reinterpret_cast<const unsigned char*>(uword.data()), uword.size(), rank,
                      false};
    reader.ForEachWord(step);
    return step.found ? scrWORD_OK : scrWORD_BAD;
}

SpellChecker::SCResult SpellChecker::WordLengths(std::vector<std::size_t>& lengths,
                                                 std::size_t count) const
{
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    // A slot beyond the end of the vector is treated like a length over
    // `count`: the word is not tallied, and the vector keeps its size.
    if (lengths.empty())
        return scrFILE_OK;
    LengthStep step = {lengths.data(), count < lengths.size() ? count : lengths.size() - 1};
    reader.ForEachWord(step);
    return scrFILE_OK;
}

SpellChecker::SCResult SpellChecker::WordsStartingWith(char letter, int& count) const
{
    count = 0;
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    FirstLetterStep step = {Fold(static_cast<unsigned char>(letter)), 0};
    reader.ForEachWord(step);
    count = detail::ClampToInt(step.matches);
    return scrFILE_OK;
}

SpellChecker::SCResult SpellChecker::AcronymToWord(const std::string& acronym,
                                                   std::vector<std::string>& words,
                                                   std::size_t maxlen) const
{
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    std::string uacronym(acronym);
    StringUtils::UpperCase(uacronym);
    if (uacronym.empty())
        return scrFILE_OK;
    AcronymStep step = {&uacronym, &words, maxlen, static_cast<signed char>(uacronym[0])};
    reader.ForEachWord(step);
    return scrFILE_OK;
}

} // namespace PX482

#include "Lexorin.h"

#include "DictionaryScans.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace PX482 {

namespace {

using detail::Fold;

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

std::vector<std::string> StringUtils::WordWrap(const std::string& line, std::size_t wrap_length)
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

SpellChecker::SpellChecker(const std::string& lexicon)
    : dictionary_(lexicon)
{
}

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
    const bool found = detail::SpellScan(reader, detail::ChosenKernel(), word);
    if (reader.Failed())
        return scrFILE_ERR_OPEN;
    return found ? scrWORD_OK : scrWORD_BAD;
}

SpellChecker::SCResult SpellChecker::WordLengths(
    std::vector<std::size_t>& lengths, std::size_t count) const
{
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    // A slot beyond the end of the vector is treated like a length over
    // `count`: the word is not tallied, and the vector keeps its size.
    if (lengths.empty())
        return scrFILE_OK;
    const std::size_t limit = count < lengths.size() ? count : lengths.size() - 1;
    // The tally runs on a copy of the slots it can reach, which goes back
    // into the vector only once the whole file is read: a read that fails
    // half-way leaves the caller's counts as they were, not with part of a
    // file added to them.
    std::vector<std::size_t> slots(
        lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(limit + 1));
    detail::LengthScan(reader, detail::ChosenKernel(), slots.data(), limit);
    if (reader.Failed())
        return scrFILE_ERR_OPEN;
    std::copy(slots.begin(), slots.end(), lengths.begin());
    return scrFILE_OK;
}

SpellChecker::SCResult SpellChecker::WordsStartingWith(char letter, int& count) const
{
    count = 0;
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    const std::uint64_t matches =
        detail::FirstScan(reader, detail::ChosenKernel(), static_cast<unsigned char>(letter));
    if (reader.Failed())
        return scrFILE_ERR_OPEN;
    count = detail::ClampToInt(matches);
    return scrFILE_OK;
}

SpellChecker::SCResult SpellChecker::AcronymToWord(
    const std::string& acronym, std::vector<std::string>& words, std::size_t maxlen) const
{
    detail::DictionaryReader reader;
    if (!reader.Open(dictionary_))
        return scrFILE_ERR_OPEN;
    // The words are gathered apart and appended only once the whole file is
    // read, so that a read that fails half-way leaves `words` as it was.
    std::vector<std::string> found;
    detail::AcronymScan(reader, detail::ChosenKernel(), acronym, found, maxlen);
    if (reader.Failed())
        return scrFILE_ERR_OPEN;
    words.insert(
        words.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return scrFILE_OK;
}

} // namespace PX482

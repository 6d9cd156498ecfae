// Internal to Lexorin (not installed): the five queries' passes over a
// dictionary that is already open, with a kernel of the caller's choice, so
// that the tests can run each kernel through every query with small blocks,
// and the benchmark can time each kernel. SpellChecker's queries call them
// with the chosen kernel and the default block.
#ifndef LEXORIN_DICTIONARYSCANS_H
#define LEXORIN_DICTIONARYSCANS_H

#include "DictionaryReader.h"
#include "ScanKernel.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace PX482 {

class DictionaryInfo;

namespace detail {

// A count handed back through an int saturates at INT_MAX: a dictionary with
// more matching words than that must not come back as a negative number.
inline int ClampToInt(unsigned long long count)
{
    return count > static_cast<unsigned long long>(INT_MAX) ? INT_MAX : static_cast<int>(count);
}

// The case folding of the queries: a to z become A to Z, every other byte
// stays.
inline unsigned char Fold(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

// GetInfo's shortest and longest length and word count; `info` is left as it
// was when a read fails (reader.Failed()).
void InfoScan(DictionaryReader& reader, const ScanKernel& kernel, DictionaryInfo& info);

// The end of GetInfo's walk over a whole file: the word that runs up to the
// end of the file ends there, and the tally goes into `info`, a length or a
// count that size_t cannot hold (on a 32-bit build) as SIZE_MAX.
void EndInfo(InfoTally tally, DictionaryInfo& info);

// GetInfo's scan of the file at `path` with the given kernel. Returns false
// when the file cannot be opened or read to its end, and then leaves `info`
// as it was.
bool InfoWithKernel(const std::string& path, const ScanKernel& kernel, DictionaryInfo& info);

// WordLengths: slots[n] grows by 1 for each word of n <= limit bytes, and
// stops at SIZE_MAX. When a read fails, the slots hold a part of the tally.
void LengthScan(
    DictionaryReader& reader, const ScanKernel& kernel, std::size_t* slots, std::size_t limit);

// The end of WordLengths' walk over a whole file: the word that runs up to
// the end of the file is tallied.
void EndLengths(const LengthTally& tally);

// WordsStartingWith: the number of words whose first byte folds to the
// folded `letter`.
std::uint64_t FirstScan(DictionaryReader& reader, const ScanKernel& kernel, unsigned char letter);

// SpellCheck: whether `word` is found before a word that sorts after it.
bool SpellScan(DictionaryReader& reader, const ScanKernel& kernel, const std::string& word);

// AcronymToWord: appends the words the acronym can stand for. When a read
// fails, the words found before it have been appended.
void AcronymScan(DictionaryReader& reader, const ScanKernel& kernel, const std::string& acronym,
    std::vector<std::string>& words, std::size_t maxlen);

} // namespace detail
} // namespace PX482

#endif // LEXORIN_DICTIONARYSCANS_H

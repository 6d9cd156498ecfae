// Lexorin: string utilities and a dictionary-file spell checker.
//
// This header is the whole public interface of the library. It only needs
// C++11 and the standard library, so programs built with any standard from
// C++11 on can include it.
#ifndef LEXORIN_LEXORIN_H
#define LEXORIN_LEXORIN_H

#include <cstddef>
#include <string>
#include <vector>

// The shared library is built with hidden visibility; this marks the classes
// whose members form the interface. Marking them as default-visible is also
// right for static builds and for the programs that include this header, so
// no configuration macro is needed on the consumer's side.
#if defined(_WIN32)
#define LEXORIN_API
#elif defined(__GNUC__) || defined(__clang__)
#define LEXORIN_API __attribute__((visibility("default")))
#else
#define LEXORIN_API
#endif

namespace PX482 {

// The only separator that StringUtils::Tokenize and StringUtils::WordWrap know.
const char SPACE = 32;

// Stateless byte-string operations. No locale is consulted and no multi-byte
// character is decoded.
class LEXORIN_API StringUtils {
public:
    // Turns the bytes 'a' to 'z' into 'A' to 'Z' in place; every other byte
    // stays. Returns its argument.
    static std::string& UpperCase(std::string& string);

    // Cuts `line` into pieces of at most `wrap_length` bytes, breaking at
    // spaces; a word longer than that becomes a piece of its own. A NUL byte
    // met at a break ends the wrapping.
    static std::vector<std::string> WordWrap(const std::string& line, std::size_t wrap_length);

    // Splits `words` at runs of spaces into non-empty words, in order.
    static std::vector<std::string> Tokenize(const std::string& words);
};

// What SpellChecker::GetInfo reports. The fields keep whatever the caller put
// in them until a successful GetInfo fills them. Where size_t has 32 bits, a
// count of 2^32 words or more, or a length of 4 GiB or more, is reported as
// SIZE_MAX rather than wrapped round.
class DictionaryInfo {
public:
    std::size_t shortest; // all bits set when the dictionary has no word
    std::size_t longest;  // 0 when the dictionary has no word
    std::size_t count;    // number of words, duplicates included
};

// Answers queries about a dictionary file of words separated by white space.
// Each query opens the file afresh, reads it in one pass from the start and
// closes it before returning; nothing is cached between calls. The file is
// opened close-on-exec: a program that another thread starts meanwhile does
// not inherit it.
//
// A query whose file cannot be opened, or whose read fails anywhere in the
// file (in the first block or in any later one), returns scrFILE_ERR_OPEN
// and leaves its outputs as they were before the call, except that
// WordsStartingWith sets its count to 0: the part of the file read before
// the failure gives no answer.
class LEXORIN_API SpellChecker {
public:
    enum SCResult {
        scrFILE_OK = -10,       // the dictionary was opened and read
        scrFILE_ERR_OPEN = -20, // the dictionary cannot be opened, or a read of it failed
        scrWORD_OK = 10,        // SpellCheck: the word is in the dictionary
        scrWORD_BAD = 20        // SpellCheck: the word is not in the dictionary
    };

    // Keeps a copy of the path; the file is not touched until a query runs.
    SpellChecker(const std::string& lexicon);

    // Shortest and longest word length and the number of words. On failure
    // `info` is left as it was.
    SCResult GetInfo(DictionaryInfo& info) const;

    // Whether `word` is in the dictionary, ignoring the case of a to z. The
    // search stops at the first dictionary word that sorts after `word`, so
    // the file must be sorted by upper-cased bytes (LC_ALL=C sort -f). A
    // read that fails before the answer is known gives scrFILE_ERR_OPEN.
    SCResult SpellCheck(const std::string& word) const;

    // Adds 1 to lengths[n] for each word of n bytes, n <= count. Words longer
    // than `count`, or whose slot lies beyond the end of `lengths`, are not
    // tallied; the vector is never resized. A slot that reaches SIZE_MAX
    // stays there. On failure no slot is changed.
    SCResult WordLengths(std::vector<std::size_t>& lengths, std::size_t count) const;

    // Sets `count` to the number of words whose first byte is `letter`,
    // ignoring the case of a to z. `count` is set to 0 even on failure.
    SCResult WordsStartingWith(char letter, int& count) const;

    // Appends to `words` each dictionary word (at most `maxlen` bytes long,
    // 0 meaning no limit) that starts with the acronym's first letter and
    // holds its other letters in order. The scan stops after the words of
    // that first letter, so the file must be sorted by first letter. On
    // failure `words` is left exactly as it was.
    SCResult AcronymToWord(
        const std::string& acronym, std::vector<std::string>& words, std::size_t maxlen) const;

private:
    std::string dictionary_;
};

} // namespace PX482

#endif // LEXORIN_LEXORIN_H

// Fuzzes StringUtils::WordWrap and StringUtils::Tokenize and checks the
// properties every result must have.
//
// Input: the first byte picks the wrap width (0..63), the rest is the line.
#include <Lexorin.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

void CheckTokenize(const std::string& text)
{
    const std::vector<std::string> tokens = PX482::StringUtils::Tokenize(text);
    std::string joined;
    for (const std::string& token : tokens) {
        Require(!token.empty());
        Require(token.find(PX482::SPACE) == std::string::npos);
        joined += token;
    }
    std::string without_spaces;
    std::size_t runs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == PX482::SPACE)
            continue;
        without_spaces += text[i];
        if (i == 0 || text[i - 1] == PX482::SPACE)
            ++runs;
    }
    Require(joined == without_spaces);
    Require(tokens.size() == runs);
}

// A second, independent rendering of the wrapping rules, built on the
// string searches, to compare the library against piece for piece.
std::vector<std::string> ReferenceWrap(const std::string& line, std::size_t width)
{
    const std::string stops(" \0", 2);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        if (width >= line.size() - start) {
            lines.push_back(line.substr(start));
            return lines;
        }
        std::size_t end = start + width;
        if (line[end] == ' ' || line[end] == '\0') {
            lines.push_back(line.substr(start, width));
        } else {
            const std::size_t space = end == start ? std::string::npos : line.rfind(' ', end - 1);
            if (space != std::string::npos && space >= start) {
                end = space; // a space at `start` gives an empty piece
            } else {
                end = line.find_first_of(stops, end);
                if (end == std::string::npos)
                    end = line.size();
            }
            lines.push_back(line.substr(start, end - start));
        }
        if (end == line.size() || line[end] == '\0')
            return lines;
        start = end + 1;
    }
}

void CheckWordWrap(const std::string& line, std::size_t width)
{
    const std::vector<std::string> pieces = PX482::StringUtils::WordWrap(line, width);
    Require(pieces == ReferenceWrap(line, width));
    Require(!pieces.empty());
    // Each break drops exactly one space, so joining the pieces with single
    // spaces gives the line back, up to a NUL that ended the wrapping.
    std::string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i != 0)
            joined += PX482::SPACE;
        joined += pieces[i];
    }
    Require(joined.size() <= line.size());
    Require(line.compare(0, joined.size(), joined) == 0);
    if (joined.size() < line.size())
        Require(line[joined.size()] == '\0');
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        if (piece.size() <= width)
            continue;
        // Only a single over-long word may exceed the width. It holds no
        // space, and no NUL past the window (a NUL inside the window is
        // passed over like any other byte).
        Require(piece.find(PX482::SPACE) == std::string::npos);
        Require(piece.find('\0', width) == std::string::npos);
        Require(piece[0] != PX482::SPACE);
    }
    if (line.size() <= width)
        Require(pieces.size() == 1 && pieces[0] == line);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t width = data[0] % 64;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckTokenize(text);
    CheckWordWrap(text, width);
    std::string upper = text;
    Require(&PX482::StringUtils::UpperCase(upper) == &upper);
    Require(upper.size() == text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        Require(static_cast<unsigned char>(upper[i]) == ((c >= 'a' && c <= 'z') ? c - 32 : c));
    }
    return 0;
}

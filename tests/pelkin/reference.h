// A deliberately plain formatter for pelkin's output, written from the
// description of the format with one formatted print per field, to check the
// table-driven builder of the program against.
#ifndef PELKIN_TESTS_REFERENCE_H
#define PELKIN_TESTS_REFERENCE_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace reference {

inline std::string row(
    const unsigned char* bytes, std::size_t n, std::size_t width, std::uint64_t offset, bool color)
{
    char tmp[32];
    std::snprintf(tmp, sizeof tmp, "%06llX", static_cast<unsigned long long>(offset));
    const std::string offset_field = tmp;
    std::string hex;
    for (std::size_t i = 0; i < width; ++i) {
        if (i == width / 2)
            hex += ' ';
        if (i < n) {
            std::snprintf(tmp, sizeof tmp, " %02X", bytes[i]);
            hex += tmp;
        } else {
            hex += "   ";
        }
    }
    std::string chars;
    for (std::size_t i = 0; i < n; ++i) {
        chars += (bytes[i] >= 0x20 && bytes[i] <= 0x7E) ? static_cast<char>(bytes[i]) : '.';
    }
    if (!color)
        return offset_field + hex + "   " + chars + "\n";
    return "\33[0;31m" + offset_field + " " + "\33[0;34m" + hex.substr(1) + "   " + "\33[0;37m" +
        chars + "\33[0m\n";
}

// Title, label line, rule and rows of one input, without the driver's
// trailing newline.
inline std::string dump(
    const std::string& name, const std::string& data, std::size_t width, bool color)
{
    char tmp[32];
    std::string out = "\n";
    if (color)
        out += "\33[1;37;104m";
    out += name + ":";
    if (color)
        out += "\33[0m";
    out += "\n";
    std::snprintf(tmp, sizeof tmp, "%6s", "");
    out += tmp;
    if (color)
        out += "\33[0;93m";
    for (std::size_t i = 0; i < width; ++i) {
        if (i == width / 2)
            out += ' ';
        std::snprintf(tmp, sizeof tmp, " %02zX", i);
        out += tmp;
    }
    if (color)
        out += "\33[0m";
    out += "\n";
    out += std::string(4 * width + 10, '-') + "\n";
    if (width == 0)
        return out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t at = 0; at < data.size(); at += width) {
        const std::size_t n = data.size() - at < width ? data.size() - at : width;
        out += row(bytes + at, n, width, at, color);
    }
    return out;
}

} // namespace reference

#endif

// The heading of a dump (head.cpp).
#ifndef PELKIN_HEAD_H
#define PELKIN_HEAD_H

#include <cstddef>

// Bytes that write_head needs for a row `width` and a name of `name_len`
// bytes.
std::size_t head_capacity(std::size_t width, std::size_t name_len);

// Title, label line and rule, built in `buf` (head_capacity bytes) and
// written at once to standard output through stdio; false when the write
// failed.
bool write_head(char* buf, const char* name, std::size_t width, int color);

#endif

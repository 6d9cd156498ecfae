// The text of a line longer than the read buffer, read again from a regular
// file for a report, so that it never has to be copied to disk: while the
// line comes in pieces only the hashes of its segments go to the spool.
#ifndef RUVANE_REREAD_H
#define RUVANE_REREAD_H

#include "reader.h"

#include <cstddef>
#include <cstdint>

// Appends to the spool the hashes of [p, p + n), the next text of a line
// whose text so far came in whole pieces of the read buffer.
void spool_hashes(const char* p, size_t n);

// How many bytes of the spool the hashes of len bytes of text take.
uint64_t hashes_size(uint64_t len);

// Writes n bytes of the input at offset at, read again, checked against the
// hashes in the spool from hashes on.  Returns 0, or -1 when the text cannot
// be read again as it was; what is written before then was read as it was.
int reread_text(const Input& in, uint64_t at, uint64_t n, uint64_t hashes);

#endif

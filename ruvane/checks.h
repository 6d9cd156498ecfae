// The two checks over one read of an input: TABs and long lines, with their
// per-line reports.  All TAB output comes before any long-line output, so
// when both checks report per line, the long-line reports are deferred:
// they wait in the spool until the caller has written the TAB summary.
#ifndef RUVANE_CHECKS_H
#define RUVANE_CHECKS_H

#include "reader.h"

#include <cstddef>
#include <cstdint>

// What the checks found in one input.
struct Findings {
    uint64_t tabs;
    uint64_t long_count;
    uint64_t longest; // the first longest long line
    uint64_t longest_line;
};

// Reads the input once and runs the checks: TABs when tabs is set, lines
// longer than limit when limit is not 0.  Returns 0, or -1 when the input
// cannot be read; nothing is deferred then.
int check_input(const Input& in, bool tabs, uint64_t limit, bool verbose, Findings* found);

// Writes the deferred long-line reports and forgets them.  Returns 0, or -1
// when the text of one cannot be read again; that report is closed first.
int replay_deferred(const Input& in);

#endif

// Terminal output for ruvane: checked writes to standard output and the ANSI
// SGR escapes that colour the reports.
#ifndef RUVANE_TERMCOLORS_H
#define RUVANE_TERMCOLORS_H

#include <cstddef>

// Every byte the program prints goes through these two.  A failed write ends
// the run at once with status 4, so nothing is reported as success after
// output was lost.
void outbytes(const char *p, size_t n);
void outstr(const char *s);

// Writes ESC [ attr ; fg ; bg m.  The argument order is not the escape's.
void setcolors(int fg, int bg, int attr);
void resetcolors();
void showcolors();

#endif

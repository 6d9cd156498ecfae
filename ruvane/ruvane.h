// The per-file check of ruvane.
#ifndef RUVANE_RUVANE_H
#define RUVANE_RUVANE_H

// Checks one file: TAB characters when tabs is non-zero, lines longer than
// limit bytes when limit is non-zero.  Returns 4 when the file cannot be
// opened or read, else the findings of the whole run so far: 1 for TABs, plus
// 2 for long lines.
int ruvane(const char* name, int tabs, int limit, int verbose, int color, int showfilename);

// Helpers for NUL-terminated lines: the TABs before the NUL, and the removal
// of one trailing line feed.  The scan itself works on counted lines in its
// read buffer and follows the same rules.
int count_tabs(const char* line);
void striplf(char* line);

// Colour helpers that a run does not call.
void mysetcolors(int fg, int bg, int attr);
void RED();
void testc();

#endif

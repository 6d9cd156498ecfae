// The ANSI SGR escapes that colour ruvane's reports.
#ifndef RUVANE_TERMCOLORS_H
#define RUVANE_TERMCOLORS_H

// Writes ESC [ attr ; fg ; bg m.  The argument order is not the escape's.
void setcolors(int fg, int bg, int attr);
void resetcolors();
void showcolors();

#endif

// ANSI SGR escapes.  Whether colour is wanted is the caller's decision: this
// module never looks at the terminal.
#include "termcolors.h"

#include "writer.h"

#include <cstdio>

void setcolors(int fg, int bg, int attr)
{
    char buf[64];
    int n = snprintf(buf, sizeof buf, "\33[%i;%i;%im", attr, fg, bg);
    outbytes(buf, static_cast<size_t>(n));
}

void resetcolors()
{
    outstr("\33[0m");
}

// A grid of every attribute, foreground and background combination this
// module knows, each cell written in its own colours.
void showcolors()
{
    static const int attrs[] = {0, 1, 4, 5, 7, 8};
    static const int fgs[] = {30, 31, 32, 33, 34, 35, 36, 37, 90, 91, 92, 93, 94, 95, 96};
    static const int bgs[] = {40, 41, 42, 43, 44, 45, 46, 47, 100, 101, 102, 103, 104, 105, 106};
    char cell[64];

    for (int attr : attrs) {
        for (int fg : fgs) {
            for (int bg : bgs) {
                setcolors(fg, bg, attr);
                int n = snprintf(cell, sizeof cell, "%i;%i;%i", attr, fg, bg);
                outbytes(cell, static_cast<size_t>(n));
                resetcolors();
                outbytes(" ", 1);
            }
            outbytes("\n", 1);
        }
        outbytes("\n", 1);
    }
}

// Every report is its role's colour, the file's header before the first
// report about the file, the text, the reset and a newline: the header is
// written inside the colour and the newline after the reset.
#include "reports.h"

#include "termcolors.h"
#include "writer.h"

namespace {

int gColor;
int gShowFilename;
int gFilenameWasPrinted;
const char* gName;

// The colour roles.  Each writes nothing unless colour was asked for.  They
// read best as a table, one role a line.
// clang-format off
void VTABS() { if (gColor) setcolors(32, 40, 0); }
void TABS() { if (gColor) setcolors(37, 41, 1); }
void VLINES() { if (gColor) setcolors(35, 40, 0); }
void LINES() { if (gColor) setcolors(37, 41, 1); }
void RESET() { if (gColor) resetcolors(); }
// clang-format on

void begin_report(void (*role)())
{
    role();
    if (gShowFilename && !gFilenameWasPrinted) {
        outstr(gName);
        outbytes(":\n", 2);
        gFilenameWasPrinted = 1;
    }
}

void end_report()
{
    RESET();
    outbytes("\n", 1);
}

} // namespace

void report_file(const char* name, int color, int showfilename)
{
    gName = name;
    gColor = color;
    gShowFilename = showfilename;
    gFilenameWasPrinted = 0;
}

void tab_report_head(uint64_t line, uint64_t tabs)
{
    begin_report(VTABS);
    outbytes("#", 1);
    outnum(line, 3);
    outbytes(": (tabs:", 8);
    outnum(tabs, 2);
    outbytes(") |", 3);
}

void len_report_head(uint64_t line, uint64_t len)
{
    begin_report(VLINES);
    outbytes("#", 1);
    outnum(line, 3);
    outbytes(": (", 3);
    outnum(len, 3);
    outbytes(") |", 3);
}

void report_tail()
{
    outbytes("|", 1);
    end_report();
}

void tabs_summary(uint64_t tabs)
{
    begin_report(TABS);
    outstr("*****  TABS IN USE  *****:");
    outstr(" Number of tabs in the file is ");
    outnum(tabs, 0);
    outbytes(".", 1);
    end_report();
}

void lines_summary(uint64_t count, uint64_t limit, uint64_t longest_line, uint64_t longest)
{
    begin_report(LINES);
    outstr("***** LINE TOO LONG *****: ");
    if (count == 1) {
        outstr("1 line longer than ");
    } else {
        outnum(count, 0);
        outstr(" lines longer than ");
    }
    outnum(limit, 0);
    outstr(". Longest line is ");
    outnum(longest_line, 0);
    outstr(" at ");
    outnum(longest, 0);
    outstr(" chars.");
    end_report();
}

// The per-file check: one read of the file runs the TAB check and the
// long-line check together (see checks.h); then each check writes its
// summary, the TAB check first.  Every input is opened once and read once,
// so a pipe, a FIFO or a terminal gives exactly what a regular file with the
// same bytes gives, and all that is printed about a file describes one
// reading of it.
#include "ruvane.h"

#include "checks.h"
#include "lines.h"
#include "reports.h"
#include "retry.h"
#include "termcolors.h"
#include "writer.h"

#include <climits>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int gColor;
int tab_errs; // 1 once any file of the run had a TAB
int len_errs; // 2 once any file of the run had a long line

// The TAB check's end of a file: its summary, when it found TABs.
int dotabs(const Findings& found)
{
    if (found.tabs != 0) {
        tabs_summary(found.tabs);
        tab_errs = 1;
    }
    return 0;
}

// The long-line check's end of a file: the reports it deferred while the TAB
// check was still writing, then its summary.
int dolen(const Input& in, const Findings& found, int limit)
{
    if (replay_deferred(in) != 0)
        return -1;
    if (found.long_count != 0) {
        lines_summary(
            found.long_count, static_cast<uint64_t>(limit), found.longest_line, found.longest);
        len_errs = 2;
    }
    return 0;
}

// Whether the regular file st is also standard output.  Reading the file
// that receives the reports would feed them back in: with -v, every
// offending line printed offends again, and the output grows until the disk
// is full.
bool is_output(const struct stat& st)
{
    struct stat out;
    return S_ISREG(st.st_mode) && fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
        st.st_dev == out.st_dev && st.st_ino == out.st_ino;
}

// Says on standard error, where it cannot end up in the file itself, why the
// file is passed over.  A failed write here has nowhere else to go, and the
// status already tells the run failed.
void refuse_output(const char* name)
{
    const char* parts[] = {"ruvane: ", name, ": input file is output file\n"};
    for (const char* s : parts)
        if (write_all(STDERR_FILENO, s, strlen(s)) != 0)
            return;
}

// Opens the file once and checks it.  A file that cannot be opened or read
// gets the same message, uncoloured, without header and on a line of its
// own, and no summary after the failure.  The file that standard output
// goes to is not read at all.
int check(const char* name, bool tabs, int limit, bool verbose)
{
    int fd = retry_interrupted([&] { return open(name, O_RDONLY); });
    int r = -1;
    if (fd >= 0) {
        struct stat st;
        Input in = {fd, false, 0, 0};
        bool known = fstat(fd, &st) == 0;
        if (known && is_output(st)) {
            close(fd);
            refuse_output(name);
            return -1;
        }
        if (known && S_ISFIFO(st.st_mode))
            widen_pipe(fd);
        if (known && S_ISREG(st.st_mode)) {
            in.base = lseek(fd, 0, SEEK_CUR);
            in.seekable = in.base >= 0;
            if (!in.seekable)
                in.base = 0;
            in.size = static_cast<uint64_t>(st.st_size);
        }
        Findings found;
        r = check_input(in, tabs, limit > 0 ? static_cast<uint64_t>(limit) : 0, verbose, &found);
        if (r == 0 && tabs)
            r = dotabs(found);
        if (r == 0 && limit > 0)
            r = dolen(in, found, limit);
        close(fd);
    }
    if (r != 0) {
        outstr("Can't open ");
        outstr(name);
        outstr(" for read.\n");
        return -1;
    }
    return 0;
}

} // namespace

int ruvane(const char* name, int tabs, int limit, int verbose, int color, int showfilename)
{
    gColor = color;
    report_file(name, color, showfilename);

    if (tabs == 0 && limit <= 0)
        return tab_errs + len_errs;
    if (check(name, tabs != 0, limit, verbose != 0) != 0)
        return 4;
    return tab_errs + len_errs;
}

int count_tabs(const char* line)
{
    uint64_t k = count_byte(line, strlen(line), '\t');
    return k > INT_MAX ? INT_MAX : static_cast<int>(k);
}

void striplf(char* line)
{
    size_t n = strlen(line);
    if (n != 0 && line[n - 1] == '\n')
        line[n - 1] = '\0';
}

void mysetcolors(int fg, int bg, int attr)
{
    if (gColor)
        setcolors(fg, bg, attr);
}

void RED()
{
    setcolors(34, 40, 5);
}

void testc()
{
    showcolors();
}

// ruvane: reports TAB characters and over-long lines in the files named on
// the command line.  Everything is written to standard output.
#include "ruvane.h"
#include "writer.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

namespace {

int gTabs;
int gLonglines;
int gVerbose;
int gColor;
int gShowFilename;
const int gDefaultLineLength = 80;
const char** gFiles;
int gNumFiles;

void usage()
{
    outstr("Usage: ruvane [options] [file1 file2 ...] \n"
           "\n"
           "Options:\n"
           " -t   --tabs          look for tabs.\n"
           " -lX  --longlines=X   look for lines longer than X (default X is 80).\n"
           " -c   --color         use ANSI colors.\n"
           " -a   --all           look for tabs and long lines (80 chars).\n"
           " -v   --verbose       show all problems, not just summary.\n"
           " -f   --filename      display filename with output.\n"
           " -h   --help          display this information.\n"
           "\n"
           "Exit codes:\n"
           "  0 - no tabs or long lines in any file\n"
           "  1 - 1 or more files had tabs\n"
           "  2 - 1 or more files had long lines\n"
           "  3 - 1 or more files had tabs and/or long lines\n"
           "  4 - trouble (e.g. couldn't open a file)\n"
           "  5 - trouble (e.g. couldn't malloc)\n"
           "\n"
           "To detect which file had issues, process only one file at a time.\n");
}

// Flushes what is still buffered and ends the program.  Output that cannot be
// written raises the status to 4: only 5 stays as it is.
[[noreturn]] void finish(int status)
{
    outexit(status);
}

// The value of -lX the way atoi reads it, but a value too large for an int
// is taken as the largest int.  Zero, negative or missing: the default.
int line_limit(const char* arg)
{
    if (arg == nullptr)
        return gDefaultLineLength;
    long v = strtol(arg, nullptr, 10);
    if (v > INT_MAX)
        v = INT_MAX;
    return v > 0 ? static_cast<int>(v) : gDefaultLineLength;
}

void add_file(int count, char* name)
{
    if (gFiles != nullptr)
        gFiles[count] = name;
}

// Applies the options and counts the file names; when gFiles is allocated it
// also stores them.  Called twice over the same arguments.
int parse_commandline(int argc, char** argv)
{
    static const struct option long_options[] = {
        {"all", no_argument, nullptr, 'a'},
        {"color", no_argument, nullptr, 'c'},
        {"filename", no_argument, nullptr, 'f'},
        {"help", no_argument, nullptr, 'h'},
        {"longlines", optional_argument, nullptr, 'l'},
        {"tabs", no_argument, nullptr, 't'},
        {"verbose", no_argument, nullptr, 'v'},
        {nullptr, 0, nullptr, 0},
    };
    int count = 0;
    bool error = false;
    int index;

    // glibc starts a fresh scan, state and all, when optind is 0.
#if defined(__GLIBC__) && !TEXTKIT_POSIX_ONLY
    optind = 0;
#else
    optind = 1;
#endif
    for (;;) {
        int c = getopt_long(argc, argv, "-:acfhl::tv", long_options, &index);
        if (c == -1)
            break;
        switch (c) {
        case 1:
            add_file(count++, optarg);
            break;
        case '?':
            outstr("Unknown option: ");
            if (optopt != 0) {
                char letter = static_cast<char>(optopt);
                outbytes(&letter, 1);
            } else {
                // An unknown long option: name it as written, without
                // any value attached to it.
                const char* arg = argv[optind - 1];
                outbytes(arg, strcspn(arg, "="));
            }
            outbytes("\n", 1);
            error = true;
            break;
        case 'h':
            usage();
            finish(0);
        case 'a':
            gTabs = 1;
            gLonglines = gDefaultLineLength;
            break;
        case 'c':
            gColor = 1;
            break;
        case 'f':
            gShowFilename = 1;
            break;
        case 'l':
            gLonglines = line_limit(optarg);
            break;
        case 't':
            gTabs = 1;
            break;
        case 'v':
            gVerbose = 1;
            break;
        default:
            break;
        }
    }
    // A bare "--" ends the options; what follows it is file names.
    for (int i = optind; i < argc; i++)
        add_file(count++, argv[i]);

    if (error) {
        usage();
        finish(5);
    }
    return count;
}

// Puts a stand-in on each of descriptors 0, 1 and 2 that is closed, so that
// no file the run opens can land there: a file opened on descriptor 1 would
// be taken for standard output, and one opened on 2 would receive what is
// meant for standard error.  The stand-in is the root folder, read-only, so
// that a write to it fails as a write to the closed descriptor would (a
// closed standard output is a failed write, status 4), and a read from it
// fails too, also through /dev/stdin.  Returns false when no stand-in can be
// had.
bool hold_standard_descriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int got = open("/", O_RDONLY | O_DIRECTORY);
        if (got != fd) {
            if (got >= 0)
                close(got);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Nothing can be reported safely without them; 4 is the status of
    // output that cannot be written.
    if (!hold_standard_descriptors())
        return 4;
    // A bad command line ends with 5 and -h with 0 (4 when its text could
    // not be written), wherever the writes failed.
    outfail_later(true);
    gNumFiles = parse_commandline(argc, argv);
    if (gNumFiles == 0) {
        outstr("No filenames specified.\n\n");
        usage();
        finish(0);
    }
    gFiles = static_cast<const char**>(malloc(sizeof *gFiles * static_cast<size_t>(gNumFiles)));
    if (gFiles == nullptr) {
        outstr("Failed to malloc ");
        outnum(static_cast<uint64_t>(gNumFiles), 0);
        outstr(" pointers.\n");
        finish(5);
    }
    parse_commandline(argc, argv);
    outfail_later(false);

    if (gTabs == 0 && gLonglines == 0) {
        gTabs = 1;
        gLonglines = gDefaultLineLength;
    }

    // Every file is checked; one that could not be opened or read makes the
    // run's status 4 wherever it stood.
    int status = 0;
    bool unreadable = false;
    for (int i = 0; i < gNumFiles; i++) {
        status = ruvane(gFiles[i], gTabs, gLonglines, gVerbose, gColor, gShowFilename);
        if (status == 4)
            unreadable = true;
    }
    free(gFiles);
    gFiles = nullptr;
    finish(unreadable ? 4 : status);
}

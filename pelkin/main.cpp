// pelkin's command line and the run over its inputs.
//
// The command line is scanned twice: the first pass applies the options,
// reports the errors and counts the file names, the second stores the names
// in an array of exactly that size. Every message goes to standard output.
#include "pelkin.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <getopt.h>
#include <unistd.h>

namespace {

int gColor = 0;
int gWidth = 16;
char** gFiles = nullptr;
int gNumFiles = 0;

// Standard output is fully buffered; a failed write may only show when the
// buffer is flushed, so every way out of the program flushes and checks.
bool output_ok()
{
    return std::fflush(stdout) == 0 && !std::ferror(stdout);
}

// Output that cannot be written makes a status of 0 into 1. A bad command
// line keeps 255 whether or not its messages were written, so a script
// learns the same thing with any standard output.
[[noreturn]] void finish(int status)
{
    if (!output_ok() && status == 0)
        status = 1;
    std::free(gFiles);
    std::exit(status);
}

void usage()
{
    std::fputs("Usage: pelkin [options] [file1 file2 ...] \n"
               "\n"
               "Options:\n"
               " -w  --width    How wide the output is (default is 16 chars).\n"
               " -c  --color    Use colorized output.\n"
               " -h  --help     Display this information.\n"
               "\n"
               "If no input files are specified, read from stdin.\n"
               "\n",
        stdout);
}

// Reads a width as strtol does in base 10 ("8abc" is 8, "abc" and "" are 0,
// "010" is 10), refusing what no dump can use: negative values, values above
// kMaxWidth and values beyond the range of a long.
bool read_width(const char* text, int* width)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno == ERANGE || value < 0 || value > kMaxWidth)
        return false;
    *width = static_cast<int>(value);
    return true;
}

void add_file(char* name, int* count)
{
    if (gFiles)
        gFiles[*count] = name;
    ++*count;
}

// One pass over the command line. Returns the number of file names; when
// gFiles is set, also stores them there. Exits on -h and on errors, so a
// second pass never meets an error the first one has not already reported.
int parse_commandline(int argc, char** argv)
{
    static const struct option long_options[] = {
        {"color", no_argument, nullptr, 'c'},
        {"help", no_argument, nullptr, 'h'},
        {"width", required_argument, nullptr, 'w'},
        {nullptr, no_argument, nullptr, 0},
    };

    optind = 1;
    bool bad = false;
    int count = 0;
    int c;
    // The leading '-' hands over file names in place, so options and names
    // mix freely; the ':' keeps getopt_long silent, the messages are ours.
    while ((c = getopt_long(argc, argv, "-:chw:", long_options, nullptr)) != -1) {
        switch (c) {
        case 1:
            add_file(optarg, &count);
            break;
        case 'c':
            gColor = 1;
            break;
        case 'w':
            if (!read_width(optarg, &gWidth)) {
                std::printf("Invalid width: %s\n", optarg);
                bad = true;
            }
            break;
        case 'h':
            usage();
            finish(0);
        case ':':
            std::printf("Missing option for %c\n", optopt);
            bad = true;
            break;
        case '?':
            if (optopt == 0) {
                // getopt_long leaves no letter for a long name it does not
                // know; name the argument itself, without any "=value".
                const char* arg = argv[optind - 1];
                const int len = static_cast<int>(std::strcspn(arg, "="));
                std::printf("Unknown option: %.*s\n", len, arg);
            } else {
                std::printf("Unknown option: %c\n", optopt);
            }
            bad = true;
            break;
        default:
            break;
        }
    }
    // The scan stops at a bare "--"; everything after it is a file name,
    // even when it looks like an option.
    for (int i = optind; i < argc; ++i) {
        add_file(argv[i], &count);
    }

    if (bad) {
        usage();
        finish(255);
    }
    return count;
}

// Dumps one input and writes the empty line that follows every dump.
// Returns false when standard output failed and the run must stop.
bool run_one(const char* path, int* status)
{
    const DumpResult r = dump(path, gWidth, gColor);
    if (r == kDumpOutputFailed || std::putchar('\n') == EOF)
        return false;
    if (r == kDumpInputFailed)
        *status = 1;
    return true;
}

// Puts a stand-in on each of descriptors 0, 1 and 2 that is closed, so that
// no input the run opens can land there: an input on descriptor 1 would be
// taken for standard output, and stdio would write into it. The stand-in is
// the root folder, read-only: writing to it fails as writing to the closed
// descriptor would (a closed standard output is a failed write, status 1),
// and standard input, read directly or through /dev/stdin, is a folder that
// cannot be dumped. Returns false when no stand-in can be had.
bool hold_standard_descriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int got = open("/", O_RDONLY | O_DIRECTORY);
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
    // Without them nothing can be reported safely; 1 is the status of output
    // that cannot be written.
    if (!hold_standard_descriptors())
        return 1;

    // Rows go out in large blocks; the buffer gathers the small pieces
    // between them (titles, messages, empty lines).  A terminal gets every
    // line as soon as it is complete.
    static char stdout_buffer[1 << 16];
    std::setvbuf(
        stdout, stdout_buffer, isatty(STDOUT_FILENO) ? _IOLBF : _IOFBF, sizeof stdout_buffer);

    gNumFiles = parse_commandline(argc, argv);

    int status = 0;
    if (gNumFiles == 0) {
        if (!run_one(nullptr, &status))
            finish(1);
        finish(status);
    }

    gFiles = static_cast<char**>(std::malloc(sizeof(char*) * static_cast<std::size_t>(gNumFiles)));
    if (!gFiles) {
        std::printf("Failed to malloc %i pointers.\n", gNumFiles);
        finish(1);
    }
    parse_commandline(argc, argv);

    for (int i = 0; i < gNumFiles; ++i) {
        if (!run_one(gFiles[i], &status))
            finish(1);
    }
    finish(status);
}

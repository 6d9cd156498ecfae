// Whole dumps: `dump` run in this process with standard output sent to a
// file and compared with the reference formatter, its failure paths, and a
// few runs of the built program on inputs too big for the case fixtures.
#include "pelkin.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string temp_path(const std::string& leaf)
{
    return testing::TempDir() + "pelkin_" + std::to_string(getpid()) + "_" + leaf;
}

void write_file(const std::string& path, const std::string& data)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
    ASSERT_EQ(std::fclose(f), 0);
}

std::string read_file(const std::string& path)
{
    std::string data;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    return data;
}

// Runs `dump` with standard output going to `target` (a fresh file when
// empty) and returns what it wrote. No gtest assertion may run in between,
// since gtest reports on standard output too.
struct Captured {
    DumpResult result;
    std::string output;
};

Captured capture_dump(const char* path, int width, int color, const std::string& target = "")
{
    const std::string file = target.empty() ? temp_path("out") : target;
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    Captured c;
    c.result = dump(path, width, color);
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    if (target.empty()) {
        c.output = read_file(file);
        unlink(file.c_str());
    }
    return c;
}

// Makes `fd` the process's standard input until the object goes away.
class StdinFrom {
public:
    explicit StdinFrom(int fd)
        : saved_(dup(STDIN_FILENO))
    {
        dup2(fd, STDIN_FILENO);
    }
    ~StdinFrom()
    {
        dup2(saved_, STDIN_FILENO);
        close(saved_);
    }
    StdinFrom(const StdinFrom&) = delete;
    StdinFrom& operator=(const StdinFrom&) = delete;

private:
    int saved_;
};

// Dumps run to megabytes, where a full diff of two strings takes gtest
// minutes; name the first line that differs instead.
testing::AssertionResult same_text(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = line_start == std::string::npos || at == 0 ? 0 : line_start + 1;
    const auto line_of = [from](const std::string& s) {
        if (from >= s.size())
            return std::string("<end>");
        return s.substr(from, s.find('\n', from) - from);
    };
    return testing::AssertionFailure()
        << "first difference at byte " << at << " of " << actual.size() << " (expected "
        << expected.size() << ")\n  actual line:   [" << line_of(actual) << "]\n  expected line: ["
        << line_of(expected) << "]";
}

std::string random_data(std::mt19937_64& rng, std::size_t n)
{
    std::string data(n, '\0');
    for (auto& ch : data)
        ch = static_cast<char>(rng());
    return data;
}

TEST(DumpDifferential, RandomInputsAtManyWidths)
{
    std::mt19937_64 rng(99);
    const std::string file = temp_path("in");
    struct Shape {
        std::size_t width;
        std::size_t size;
    };
    // Fixed shapes for the edges: width 0, 1, odd, past 256 where the labels
    // grow a digit, the widest accepted, an empty input, a multiple of the
    // width, and inputs spanning several of the program's read blocks.
    std::vector<Shape> shapes = {{0, 40}, {1, 3}, {2, 5}, {5, 7}, {16, 0}, {16, 32}, {16, 200003},
        {3, 65536 * 2 + 5}, {256, 513}, {257, 600}, {300, 900}, {4097, 9000}, {65536, 70000}};
    for (int i = 0; i < 40; ++i) {
        const std::size_t width = static_cast<std::size_t>(rng() % 600);
        shapes.push_back({width, static_cast<std::size_t>(rng() % (3 * width + 50))});
    }
    for (const Shape& s : shapes) {
        const std::string data = random_data(rng, s.size);
        write_file(file, data);
        for (int color : {0, 1}) {
            SCOPED_TRACE("width " + std::to_string(s.width) + ", " + std::to_string(s.size) +
                " bytes, color " + std::to_string(color));
            const Captured named = capture_dump(file.c_str(), static_cast<int>(s.width), color);
            EXPECT_EQ(named.result, kDumpOk);
            EXPECT_TRUE(same_text(named.output, reference::dump(file, data, s.width, color != 0)));

            const int fd = open(file.c_str(), O_RDONLY);
            ASSERT_GE(fd, 0);
            Captured from_stdin;
            {
                StdinFrom in(fd);
                from_stdin = capture_dump(nullptr, static_cast<int>(s.width), color);
            }
            close(fd);
            EXPECT_EQ(from_stdin.result, kDumpOk);
            EXPECT_TRUE(
                same_text(from_stdin.output, reference::dump("stdin", data, s.width, color != 0)));
        }
    }
    unlink(file.c_str());
}

// A pipe whose read end does not wait: once it is empty, a read fails with
// EAGAIN, which stands in for any input that fails part way.
struct NonBlockingPipe {
    int read_end = -1;
    int write_end = -1;
    explicit NonBlockingPipe(const std::string& contents)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        read_end = fds[0];
        write_end = fds[1];
        if (!contents.empty() && write(write_end, contents.data(), contents.size()) < 0)
            return;
        fcntl(read_end, F_SETFL, fcntl(read_end, F_GETFL) | O_NONBLOCK);
    }
    ~NonBlockingPipe()
    {
        close(read_end);
        close(write_end);
    }
    NonBlockingPipe(const NonBlockingPipe&) = delete;
    NonBlockingPipe& operator=(const NonBlockingPipe&) = delete;
};

TEST(DumpFailures, FirstReadFailingCountsAsCannotOpen)
{
    NonBlockingPipe p("");
    ASSERT_GE(p.read_end, 0);
    Captured c;
    {
        StdinFrom in(p.read_end);
        c = capture_dump(nullptr, 16, 0);
    }
    EXPECT_EQ(c.result, kDumpInputFailed);
    EXPECT_EQ(c.output, "Can't open stdin for binary read\n");
}

TEST(DumpFailures, ReadFailingAfterRowsKeepsThemAndFails)
{
    const std::string data = "The rows before the failure stand.!!!!!"; // 40 bytes
    NonBlockingPipe p(data);
    ASSERT_GE(p.read_end, 0);
    for (int color : {0, 1}) {
        SCOPED_TRACE(color);
        Captured c;
        {
            StdinFrom in(p.read_end);
            c = capture_dump(nullptr, 16, color);
        }
        EXPECT_EQ(c.result, kDumpInputFailed);
        EXPECT_EQ(c.output, reference::dump("stdin", data, 16, color != 0));
        // Refill for the coloured round.
        ASSERT_EQ(write(p.write_end, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    }
}

// A read that fails after whole blocks were dumped: the pipe is made large
// enough to hold more than one block, and fails once it is empty.
TEST(DumpFailures, ReadFailingAfterAFullBlock)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::mt19937_64 rng(5);
    const std::string data = random_data(rng, 65536 + 40);
    ASSERT_GE(fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(data.size()));
    ASSERT_EQ(write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    Captured c;
    {
        StdinFrom in(fds[0]);
        c = capture_dump(nullptr, 16, 0);
    }
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(c.result, kDumpInputFailed);
    EXPECT_TRUE(same_text(c.output, reference::dump("stdin", data, 16, false)));
}

// Standard output refusing a write stops the dump, whichever write meets
// it first: the rows, the title with its labels and rule (wide enough to go
// past the stream's buffer at once), or the message about an input that
// does not open (its name long enough to do the same).
TEST(DumpFailures, RefusedOutputStopsTheDump)
{
    const std::string file = temp_path("big");
    write_file(file, std::string(1 << 20, 'x'));
    const std::string long_missing = std::string(70000, '/') + "missing";
    const struct {
        const char* what;
        const char* path;
        int width;
    } cases[] = {
        {"rows", file.c_str(), 16},
        {"title, labels and rule", file.c_str(), kMaxWidth},
        {"can't-open message", long_missing.c_str(), 16},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const Captured c = capture_dump(k.path, k.width, 0, "/dev/full");
        EXPECT_EQ(c.result, kDumpOutputFailed);
    }
    unlink(file.c_str());
}

TEST(DumpFailures, MissingFileAndDirectory)
{
    const std::string missing = temp_path("missing");
    Captured c = capture_dump(missing.c_str(), 16, 1);
    EXPECT_EQ(c.result, kDumpInputFailed);
    EXPECT_EQ(c.output, "Can't open " + missing + " for binary read\n");

    const std::string dir = testing::TempDir();
    c = capture_dump(dir.c_str(), 0, 0);
    EXPECT_EQ(c.result, kDumpInputFailed);
    EXPECT_EQ(c.output, "Can't open " + dir + " for binary read\n");
}

// An input that is the file standard output writes to is left out: reading
// it would dump the dump as it grows.  Named directly, through a hard link or
// as standard input, it is refused without a byte written; the same bytes in
// another file, and /dev/null on both sides, are dumped as ever.
TEST(DumpFailures, InputThatIsStandardOutputIsNotRead)
{
    const std::string file = temp_path("self");
    const std::string link = temp_path("self-link");
    write_file(file, "these bytes are gone once the output is opened");
    unlink(link.c_str());
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    for (const std::string& name : {file, link}) {
        SCOPED_TRACE(name);
        const Captured c = capture_dump(name.c_str(), 16, 0, file);
        EXPECT_EQ(c.result, kDumpInputFailed);
        EXPECT_EQ(read_file(file), "");
    }
    {
        const int fd = open(file.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        Captured c;
        {
            StdinFrom in(fd);
            c = capture_dump(nullptr, 16, 1, file);
        }
        close(fd);
        EXPECT_EQ(c.result, kDumpInputFailed);
        EXPECT_EQ(read_file(file), "");
    }

    const std::string other = temp_path("other");
    write_file(other, "AB");
    const Captured copy = capture_dump(other.c_str(), 16, 0, file);
    EXPECT_EQ(copy.result, kDumpOk);
    EXPECT_EQ(read_file(file), reference::dump(other, "AB", 16, false));
    const Captured null = capture_dump("/dev/null", 16, 0, "/dev/null");
    EXPECT_EQ(null.result, kDumpOk);
    unlink(other.c_str());
    unlink(link.c_str());
    unlink(file.c_str());
}

// Standard output appending to a file of 2 GiB or more, which is also the
// input: fstat must give its size, which needs a 64-bit off_t, for the
// input to be known as the output. Where fstat failed (EOVERFLOW, with
// 32-bit file offsets) it would be dumped into itself. The file is sparse
// and width 0 reads nothing, so the test costs neither disk space nor time.
TEST(DumpFailures, OutputOfTwoGiBOrMoreIsKnownAsTheInput)
{
    const std::string file = temp_path("big-self");
    const std::uint64_t size = std::uint64_t(1) << 31;
    {
        // The stream library seeks in 64 bits whatever the build's off_t.
        std::ofstream out(file, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\0');
        out.close();
        if (!out) {
            unlink(file.c_str());
            GTEST_SKIP() << "no file of 2 GiB can be made here";
        }
    }
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    const DumpResult result = dump(file.c_str(), 0, 0);
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(result, kDumpInputFailed);
    // Nothing was written to it.
    EXPECT_EQ(
        static_cast<std::uint64_t>(std::ifstream(file, std::ios::binary | std::ios::ate).tellg()),
        size);
    unlink(file.c_str());
}

volatile std::sig_atomic_t gSignals = 0;
extern "C" void count_signal(int)
{
    gSignals = gSignals + 1;
}

// A program with a signal handler installed without SA_RESTART sees a read
// that was waiting for input fail with EINTR; that is no end of the input.
// The input comes through a pipe in pieces.  Before the first piece, between
// two pieces and before the end, the reading thread is signalled again and
// again until one of its reads is known to have come back interrupted: it
// waits in a read only once it has taken everything written so far, so the
// signals go on just as long as it needs to get there, however busy the
// machine.
TEST(DumpSignals, ReadsInterruptedBySignalsLoseNothing)
{
    std::mt19937_64 rng(7);
    const std::string data = random_data(rng, 50000);
    struct sigaction sa = {}, old = {}, ignore = {}, old_pipe = {};
    sa.sa_handler = count_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    // A dump that gave up early must not leave the writer blocked: its end
    // is closed, and the writer's writes then fail instead.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_pipe), 0);
    const int kPieces = 5;
    for (int color : {0, 1}) {
        SCOPED_TRACE(color);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        gSignals = 0;
        const unsigned long interrupted_before = interrupted_reads();
        std::atomic<int> missed {0};
        const pthread_t reader = pthread_self();
        std::thread writer([&data, &missed, fd = fds[1], reader] {
            // Each try gives the signal a fifth of a millisecond to arrive;
            // a reader that never waits in a read (a dump that stopped, or a
            // program that does not take this path) ends the tries after
            // some seconds at the least, and the test fails.
            const auto interrupt_one_read = [&missed, reader] {
                const unsigned long seen = interrupted_reads();
                for (int tries = 0; tries < 10000; ++tries) {
                    pthread_kill(reader, SIGUSR1);
                    usleep(200);
                    if (interrupted_reads() != seen)
                        return;
                }
                ++missed;
            };
            interrupt_one_read();
            const std::size_t step = data.size() / kPieces + 1;
            for (std::size_t at = 0; at < data.size(); at += step) {
                const std::size_t n = std::min(step, data.size() - at);
                for (std::size_t done = 0; done < n;) {
                    const ssize_t put = ::write(fd, data.data() + at + done, n - done);
                    if (put <= 0)
                        break;
                    done += static_cast<std::size_t>(put);
                }
                interrupt_one_read();
            }
            close(fd);
        });
        Captured c;
        {
            StdinFrom in(fds[0]);
            c = capture_dump(nullptr, 16, color);
        }
        close(fds[0]);
        writer.join();
        const unsigned long interrupted = interrupted_reads() - interrupted_before;
        EXPECT_EQ(missed, 0);
        EXPECT_GE(interrupted, static_cast<unsigned long>(kPieces + 1));
        EXPECT_GE(static_cast<unsigned long>(gSignals), interrupted);
        EXPECT_EQ(c.result, kDumpOk);
        EXPECT_TRUE(same_text(c.output, reference::dump("stdin", data, 16, color != 0)));
    }
    sigaction(SIGUSR1, &old, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
}

// Runs the built program through the shell; returns its output and status.
std::string run_program(const std::string& args, int* status)
{
    const std::string command = std::string(PELKIN_BIN) + " " + args;
    std::string output;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) {
        *status = -1;
        return output;
    }
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    const int raw = pclose(p);
    *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

// Runs the built program with standard output and standard error going to
// files and standard input from `in`, in `dir`; returns how it ended (the exit
// status, or -1 when a signal ended it).  A program that keeps reading its own
// output is stopped by a bound on the size of the files it writes (SIGXFSZ)
// and by an alarm, so the test fails at once instead of filling the disk.
int run_program_into(const std::string& dir, const std::vector<std::string>& args,
    const std::string& out, bool append, const std::string& err, const std::string& in)
{
    std::vector<char*> argv;
    std::string prog = PELKIN_BIN;
    argv.push_back(&prog[0]);
    std::vector<std::string> copies(args);
    for (std::string& a : copies)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -2;
    if (pid == 0) {
        const struct rlimit fsize = {16 << 20, 16 << 20};
        const int o = open(out.c_str(), O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0600);
        const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int i = open(in.c_str(), O_RDONLY);
        if (o < 0 || e < 0 || i < 0 || chdir(dir.c_str()) != 0 || dup2(i, STDIN_FILENO) < 0 ||
            dup2(o, STDOUT_FILENO) < 0 || dup2(e, STDERR_FILENO) < 0 ||
            setrlimit(RLIMIT_FSIZE, &fsize) != 0)
            _exit(126);
        alarm(120);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// `pelkin a out > out`, with a's dump larger than the output buffer, so that
// out already holds bytes when its turn comes: the program stops, says why
// on standard error, and out holds a's dump and the empty line after each
// input, as when an input cannot be opened (without that message).
TEST(Program, InputThatIsTheOutputIsRefused)
{
    std::mt19937_64 rng(17);
    const std::string dir = temp_path("selfdir");
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    const std::string data = random_data(rng, 200000);
    write_file(dir + "/a", data);
    const std::string out = dir + "/out";
    const std::string err = dir + "/err";
    const std::string a_dump = reference::dump("a", data, 16, false);
    const std::string a_dump_color = reference::dump("a", data, 16, true);
    const std::string refused = "pelkin: out: input file is output file\n";
    const struct {
        std::vector<std::string> args;
        bool append;
        bool stdin_is_out;
        std::string before;   // what out holds before the run
        std::string expected; // what it holds after
        std::string message;
    } cases[] = {
        {{"a", "out"}, false, false, "", a_dump + "\n\n", refused},
        {{"out", "a"}, false, false, "", "\n" + a_dump + "\n", refused},
        {{"-c", "a", "./out", "a"}, false, false, "", a_dump_color + "\n\n" + a_dump_color + "\n",
            "pelkin: ./out: input file is output file\n"},
        {{"a", "out"}, true, false, "kept\n", "kept\n" + a_dump + "\n\n", refused},
        {{}, false, true, "", "\n", "pelkin: stdin: input file is output file\n"},
        {{}, true, true, "kept\n", "kept\n\n", "pelkin: stdin: input file is output file\n"},
    };
    for (const auto& k : cases) {
        std::string line;
        for (const std::string& a : k.args)
            line += " " + a;
        SCOPED_TRACE(
            "pelkin" + line + (k.stdin_is_out ? " < out" : "") + (k.append ? " >> out" : " > out"));
        write_file(out, k.before);
        const int status =
            run_program_into(dir, k.args, out, k.append, err, k.stdin_is_out ? out : "/dev/null");
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_file(err), k.message);
        EXPECT_TRUE(same_text(read_file(out), k.expected));
    }
    for (const char* leaf : {"/a", "/out", "/err"})
        unlink((dir + leaf).c_str());
    rmdir(dir.c_str());
}

TEST(Program, OffsetGrowsToSevenDigitsPastSixteenMiB)
{
    // A sparse file: zeros up to just before 16 MiB, then some letters. The
    // 64-bit offset must name the rows on both sides of 0x1000000.
    const std::string file = temp_path("sparse");
    const std::string tail = "wxyzABCDEFGHIJKLMNOPQRST";
    const off_t start = 0x1000000 - 4;
    {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, tail.data(), tail.size(), start), static_cast<ssize_t>(tail.size()));
        close(fd);
    }
    int status = 0;
    const std::string out = run_program(file + " | tail -n 4", &status);
    EXPECT_EQ(status, 0);
    const std::string last = std::string(12, '\0') + tail;
    const auto* b = reinterpret_cast<const unsigned char*>(last.data());
    EXPECT_EQ(out,
        reference::row(b, 16, 16, 0xFFFFF0, false) +
            reference::row(b + 16, 16, 16, 0x1000000, false) +
            reference::row(b + 32, 4, 16, 0x1000010, false) + "\n");
    EXPECT_EQ(reference::row(b + 16, 16, 16, 0x1000000, false).substr(0, 8), "1000000 ");
    unlink(file.c_str());
}

TEST(Program, WidestAcceptedWidth)
{
    std::mt19937_64 rng(3);
    const std::string file = temp_path("wide");
    const std::string data = random_data(rng, 65536 + 100);
    write_file(file, data);
    for (const char* option : {"-w65536", "--width=65536 -c"}) {
        SCOPED_TRACE(option);
        int status = 0;
        const std::string out = run_program(std::string(option) + " " + file, &status);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(same_text(out, reference::dump(file, data, 65536, option[1] == '-') + "\n"));
    }
    unlink(file.c_str());
}

// Where the system lets a pipe grow, the pipes on both sides of a run grow
// to 1 MiB, so that the processes at their other ends are woken less often;
// the dump that goes through them is unchanged.  A build of the POSIX paths
// alone leaves them as they are.
TEST(Program, PipesOnBothSidesAreWidened)
{
#ifdef F_SETPIPE_SZ
    int probe[2];
    ASSERT_EQ(pipe(probe), 0);
    const bool may_grow = fcntl(probe[0], F_SETPIPE_SZ, 1 << 20) >= (1 << 20);
    close(probe[0]);
    close(probe[1]);
    if (!may_grow)
        GTEST_SKIP() << "this system keeps pipes below 1 MiB";
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    if (fcntl(in[0], F_GETPIPE_SZ) >= (1 << 20) || fcntl(out[0], F_GETPIPE_SZ) >= (1 << 20)) {
        for (int fd : {in[0], in[1], out[0], out[1]})
            close(fd);
        GTEST_SKIP() << "new pipes here already hold 1 MiB";
    }
    std::string prog = PELKIN_BIN;
    char* argv[] = {&prog[0], nullptr};
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0)
            _exit(126);
        close(in[1]);
        close(out[0]);
        alarm(120);
        execv(argv[0], argv);
        _exit(127);
    }
    // The parent keeps the read end of the input pipe, to ask its size after
    // the run.
    close(out[1]);
    std::mt19937_64 rng(23);
    const std::string data = random_data(rng, 5000);
    ASSERT_EQ(write(in[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(in[1]);
    std::string output;
    char buf[65536];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0);
        output.append(buf, static_cast<std::size_t>(n));
    }
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
    EXPECT_TRUE(same_text(output, reference::dump("stdin", data, 16, false) + "\n"));
#if TEXTKIT_POSIX_ONLY
    EXPECT_LT(fcntl(in[0], F_GETPIPE_SZ), 1 << 20);
    EXPECT_LT(fcntl(out[0], F_GETPIPE_SZ), 1 << 20);
#else
    EXPECT_GE(fcntl(in[0], F_GETPIPE_SZ), 1 << 20);
    EXPECT_GE(fcntl(out[0], F_GETPIPE_SZ), 1 << 20);
#endif
    close(in[0]);
    close(out[0]);
#else
    GTEST_SKIP() << "pipes cannot be resized here";
#endif
}

} // namespace

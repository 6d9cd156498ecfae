// Unit tests of the scan and colour modules.  Each test runs in a process of
// its own, so the run-wide finding flags start cleared in every test.
#include "reader.h"
#include "reports.h"
#include "ruvane.h"
#include "spool.h"
#include "termcolors.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class ScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/ruvane_test.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    std::string write(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::string dir_;
};

// Runs f with standard output captured and returns what it wrote.
template <class F> std::string captured(F f)
{
    testing::internal::CaptureStdout();
    f();
    outflush();
    return testing::internal::GetCapturedStdout();
}

// Short and long lines, TABs, NUL bytes, lines far longer than any read
// buffer (one with a NUL deep inside) and a last line without a line feed.
std::string mixed_text()
{
    std::string text;
    unsigned seed = 12345;
    for (int line = 0; line < 40000; line++) {
        seed = seed * 1103515245u + 12345u;
        unsigned r = seed >> 8;
        size_t len = r % 7 == 0 ? 70 + r % 40 : r % 60;
        if (r % 997 == 0)
            len = 200000 + r % 3000;
        std::string s(len, 'a');
        for (size_t i = 0; i < len; i += 1 + (r % 13))
            if ((r >> (i % 16)) & 1)
                s[i] = '\t';
        if (r % 101 == 0 && len > 3)
            s[len / 2] = '\0';
        text += s;
        text += '\n';
    }
    // Lines longer than any read buffer, one with a NUL far into it.
    std::string huge(2500000, 'h');
    for (size_t i = 0; i < huge.size(); i += 4099)
        huge[i] = '\t';
    text += huge + "\n";
    huge[1600000] = '\0';
    text += huge + "\n";
    text += "\tlast line without a line feed" + std::string(90, 'z');
    return text;
}

TEST(CountTabs, CountsUpToTheFirstNul)
{
    struct Case {
        const char* line;
        int tabs;
    } cases[] = {
        {"", 0},
        {"no tabs", 0},
        {"\t", 1},
        {"a\tb\tc\t", 3},
        {"\t\t\0\t", 2},
        {"\n\t\r\v", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(count_tabs(c.line), c.tabs);
    }
    // Long enough for the counting loop's wide rounds and its tail.
    std::string many(10000, '\t');
    many += "x\t";
    EXPECT_EQ(count_tabs(many.c_str()), 10001);
}

TEST(Striplf, RemovesOneTrailingLineFeedOnly)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"\n", ""},
        {"abc\n", "abc"},
        {"abc\r\n", "abc\r"},
        {"abc\n\n", "abc\n"},
        {"abc", "abc"},
        {"\nabc", "\nabc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf(c.in);
        striplf(&buf[0]);
        EXPECT_STREQ(buf.c_str(), c.out);
    }
}

TEST(Colors, EscapesPutTheAttributeFirst)
{
    EXPECT_EQ(captured([] { setcolors(37, 41, 1); }), "\33[1;37;41m");
    EXPECT_EQ(captured([] { setcolors(32, 40, 0); }), "\33[0;32;40m");
    EXPECT_EQ(captured([] { setcolors(-3, 0, -1); }), "\33[-1;-3;0m");
    EXPECT_EQ(captured([] { resetcolors(); }), "\33[0m");
    EXPECT_EQ(captured([] { RED(); }), "\33[5;34;40m");
}

TEST(Colors, GridHasSixBlocksOfFifteenByFifteen)
{
    std::string grid = captured([] { testc(); });
    ASSERT_EQ(grid.rfind("\33[0;30;40m0;30;40\33[0m \33[0;30;41m", 0), 0u);
    ASSERT_GE(grid.size(), 2u);
    EXPECT_EQ(grid.substr(grid.size() - 2), "\n\n");

    size_t cells = 0, rows = 0, blanks = 0;
    for (size_t i = 0; i < grid.size(); i++) {
        if (grid.compare(i, 4, "\33[0m") == 0)
            cells++;
        if (grid[i] == '\n')
            (i > 0 && grid[i - 1] == '\n') ? blanks++ : rows++;
    }
    EXPECT_EQ(cells, 6u * 15 * 15);
    EXPECT_EQ(rows, 6u * 15);
    EXPECT_EQ(blanks, 6u);
    // Every combination once, each cell written in the colours it names.
    std::set<std::string> want, seen;
    for (int attr : {0, 1, 4, 5, 7, 8})
        for (int fg : {30, 31, 32, 33, 34, 35, 36, 37, 90, 91, 92, 93, 94, 95, 96})
            for (int bg : {40, 41, 42, 43, 44, 45, 46, 47, 100, 101, 102, 103, 104, 105, 106})
                want.insert(
                    std::to_string(attr) + ";" + std::to_string(fg) + ";" + std::to_string(bg));
    for (size_t at = grid.find("\33["); at != std::string::npos; at = grid.find("\33[", at + 1)) {
        size_t m = grid.find('m', at);
        std::string code = grid.substr(at + 2, m - at - 2);
        if (code == "0")
            continue;
        EXPECT_EQ(grid.compare(m + 1, code.size() + 4, code + "\33[0m"), 0) << code;
        seen.insert(code);
    }
    EXPECT_EQ(seen, want);
    // The last cell of all: attribute 8, foreground 96, background 106.
    EXPECT_NE(grid.find("\33[8;96;106m8;96;106\33[0m \n\n"), std::string::npos);
    EXPECT_EQ(grid.find(";97;"), std::string::npos);
    EXPECT_EQ(grid.find(";107m"), std::string::npos);
}

// Counts and lengths reach the reports and summaries in 64 bits: on a 32-bit
// build a file can hold 2^32 lines or TABs or more, and a line can be 4 GiB
// long or more. Each number is written in full, never cut to 32 bits.
TEST(Reports, NumbersPastFourGiBAreWrittenInFull)
{
    const uint64_t k4G = uint64_t(1) << 32;
    const uint64_t values[] = {
        0, 1, 7, 123456, k4G - 1, k4G, k4G + 5, 10 * k4G + 3, uint64_t(1) << 63, UINT64_MAX};
    auto pad = [](uint64_t v, size_t width) {
        std::string n = std::to_string(v);
        return std::string(n.size() < width ? width - n.size() : 0, ' ') + n;
    };
    report_file("f", 0, 0);
    for (uint64_t v : values) {
        SCOPED_TRACE(v);
        const std::string n = std::to_string(v);
        // A line number, a count of TABs or a length, on both sides of 2^32.
        const uint64_t other = v ^ k4G;
        EXPECT_EQ(captured([&] {
            tab_report_head(v, other);
            report_tail();
        }),
            "#" + pad(v, 3) + ": (tabs:" + pad(other, 2) + ") ||\n");
        EXPECT_EQ(captured([&] {
            len_report_head(other, v);
            report_tail();
        }),
            "#" + pad(other, 3) + ": (" + pad(v, 3) + ") ||\n");
        EXPECT_EQ(captured([&] { tabs_summary(v); }),
            "*****  TABS IN USE  *****: Number of tabs in the file is " + n + ".\n");
        EXPECT_EQ(captured([&] { lines_summary(v, 80, other, v); }),
            "***** LINE TOO LONG *****: " + (v == 1 ? std::string("1 line") : n + " lines") +
                " longer than 80. Longest line is " + std::to_string(other) + " at " + n +
                " chars.\n");
    }
}

// Standard output appending to a file of 2 GiB or more, which is also the
// input: fstat must give its size, which needs a 64-bit off_t, for the
// input to be known as the output and passed over unread. Where fstat failed
// (EOVERFLOW, with 32-bit file offsets) the file would be read through as
// an input that cannot be read again. The file is sparse, so the test costs
// no disk space.
TEST_F(ScanTest, OutputOfTwoGiBOrMoreIsKnownAsTheInput)
{
    const std::string file = dir_ + "/big";
    const uint64_t size = uint64_t(1) << 31;
    {
        // The stream library seeks in 64 bits whatever the build's off_t.
        std::ofstream out(file, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(size - 1));
        out.put('\0');
        out.close();
        if (!out)
            GTEST_SKIP() << "no file of 2 GiB can be made here";
    }
    const int fd = open(file.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(outflush(), 0);
    const int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    const int status = ruvane(file.c_str(), 1, 80, 1, 0, 0);
    const int flushed = outflush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(status, 4);
    EXPECT_EQ(flushed, 0);
    // Nothing was written to it.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<uint64_t>(in.tellg()), size);
}

TEST_F(ScanTest, MysetcolorsFollowsTheLastColourSwitch)
{
    std::string empty = write("empty.c", "");
    EXPECT_EQ(captured([&] {
        ruvane(empty.c_str(), 1, 80, 0, 0, 0);
        mysetcolors(31, 40, 1);
    }),
        "");
    EXPECT_EQ(captured([&] {
        ruvane(empty.c_str(), 1, 80, 0, 1, 0);
        mysetcolors(31, 40, 1);
    }),
        "\33[1;31;40m");
}

TEST_F(ScanTest, FindingsStayForTheRestOfTheRun)
{
    std::string clean = write("clean.c", "int x;\n");
    std::string tabs = write("tabs.c", "\tint x;\n");
    std::string longl = write("long.c", std::string(81, 'x') + "\n");
    std::string missing = dir_ + "/missing.c";

    captured([&] {
        EXPECT_EQ(ruvane(clean.c_str(), 1, 80, 0, 0, 0), 0);
        EXPECT_EQ(ruvane(tabs.c_str(), 1, 80, 0, 0, 0), 1);
        EXPECT_EQ(ruvane(clean.c_str(), 1, 80, 0, 0, 0), 1);
        // A check that is not run finds nothing, and forgets nothing.
        EXPECT_EQ(ruvane(longl.c_str(), 1, 0, 0, 0, 0), 1);
        EXPECT_EQ(ruvane(longl.c_str(), 0, 80, 1, 0, 0), 3);
        EXPECT_EQ(ruvane(missing.c_str(), 1, 80, 0, 0, 0), 4);
        EXPECT_EQ(ruvane(dir_.c_str(), 1, 80, 0, 0, 0), 4);
        EXPECT_EQ(ruvane(clean.c_str(), 0, 80, 0, 0, 0), 3);
        EXPECT_EQ(ruvane(clean.c_str(), 0, 0, 0, 0, 0), 3);
    });
}

// The spool gives back any range of what was put in, from memory, from the
// temporary file, or from both, whatever is already in its window.
TEST(Spool, GivesBackAnyRange)
{
    std::string bytes(1000000, 0);
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    for (size_t at = 0; at < bytes.size(); at += 1000)
        spool_put(bytes.data() + at, 1000);
    ASSERT_EQ(spool_size(), bytes.size());
    const size_t window = size_t(256) << 10;
    const struct {
        size_t off, n;
    } ranges[] = {
        {0, 1},
        {0, window + 1},
        {1, window},
        {5000, 2 * window + 1},
        {bytes.size() - window - 2, window + 2},
        {bytes.size() - 1, 1},
        {0, bytes.size()},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(std::to_string(r.off) + " +" + std::to_string(r.n));
        std::string got(r.n, '?');
        ASSERT_EQ(spool_get(r.off, &got[0], r.n), 0);
        EXPECT_TRUE(got == bytes.substr(r.off, r.n));
        EXPECT_TRUE(
            captured([&] { EXPECT_EQ(spool_out(r.off, r.n), 0); }) == bytes.substr(r.off, r.n));
    }
    spool_truncate(0);
}

TEST_F(ScanTest, UnreadableFilesGetOneMessageAndNoFlags)
{
    std::string missing = dir_ + "/missing.c";
    std::string out = captured([&] {
        EXPECT_EQ(ruvane(missing.c_str(), 1, 80, 1, 1, 1), 4);
        EXPECT_EQ(ruvane(dir_.c_str(), 0, 80, 1, 1, 1), 4);
    });
    EXPECT_EQ(out, "Can't open " + missing + " for read.\nCan't open " + dir_ + " for read.\n");
}

// What a check writes, worked out line by line, the plain way: each line's
// text up to a NUL, its TABs and its length, then with verbose the per-line
// reports, and the summaries of the checks.
std::string reference(const std::string& text, bool tabs, uint64_t limit, bool verbose)
{
    auto pad = [](uint64_t v, size_t width) {
        std::string n = std::to_string(v);
        return std::string(n.size() < width ? width - n.size() : 0, ' ') + n;
    };
    std::string tab_out, len_out;
    uint64_t tab_total = 0, long_count = 0, longest = 0, longest_line = 0, line = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t lf = text.find('\n', pos);
        if (lf == std::string::npos)
            lf = text.size();
        std::string l = text.substr(pos, lf - pos);
        l = l.substr(0, l.find('\0'));
        line++;
        uint64_t k = static_cast<uint64_t>(std::count(l.begin(), l.end(), '\t'));
        if (verbose && tabs && k != 0)
            tab_out += "#" + pad(line, 3) + ": (tabs:" + pad(k, 2) + ") |" + l + "|\n";
        tab_total += k;
        if (limit != 0 && l.size() > limit) {
            if (verbose)
                len_out += "#" + pad(line, 3) + ": (" + pad(l.size(), 3) + ") |" + l + "|\n";
            long_count++;
            if (l.size() > longest) {
                longest = l.size();
                longest_line = line;
            }
        }
        pos = lf + 1;
    }
    if (tabs && tab_total != 0)
        tab_out += "*****  TABS IN USE  *****: Number of tabs in the file is " +
            std::to_string(tab_total) + ".\n";
    if (long_count != 0)
        len_out += "***** LINE TOO LONG *****: " +
            (long_count == 1 ? std::string("1 line") : std::to_string(long_count) + " lines") +
            " longer than " + std::to_string(limit) + ". Longest line is " +
            std::to_string(longest_line) + " at " + std::to_string(longest) + " chars.\n";
    return tab_out + len_out;
}

// The single-read path (both checks, no per-line output) and the per-line
// path must agree on every count, whatever the block boundaries.
TEST_F(ScanTest, SummariesAgreeAcrossReadPaths)
{
    std::string text = mixed_text();
    std::string f = write("mixed.c", text);

    std::string want_tabs = reference(text, true, 0, false);
    std::string want_lens = reference(text, false, 80, false);
    std::string fused = captured([&] { ruvane(f.c_str(), 1, 80, 0, 0, 0); });
    std::string tabs = captured([&] { ruvane(f.c_str(), 1, 0, 0, 0, 0); });
    std::string lens = captured([&] { ruvane(f.c_str(), 0, 80, 0, 0, 0); });
    std::string verbose = captured([&] { ruvane(f.c_str(), 1, 80, 1, 0, 0); });
    EXPECT_EQ(tabs, want_tabs);
    EXPECT_EQ(lens, want_lens);
    EXPECT_EQ(fused, tabs + lens);

    // The verbose run ends each check with the same summary.
    size_t cut = verbose.find("*****  TABS IN USE");
    ASSERT_NE(cut, std::string::npos);
    EXPECT_EQ(verbose.compare(cut, tabs.size(), tabs), 0);
    EXPECT_EQ(verbose.substr(verbose.size() - lens.size()), lens);
}

// Clean text with findings far apart, so that most stretches of a few KiB
// hold nothing to report and a few hold one finding, at any place: each is
// reported with its own line number, however the stretches around it were
// taken.
TEST_F(ScanTest, VerboseReportsSparseFindingsWhereverTheyStand)
{
    std::string text;
    std::mt19937 rng(777);
    for (int i = 0; i < 120000; i++) {
        std::string l(20 + rng() % 50, static_cast<char>('a' + rng() % 26));
        switch (rng() % 1500) {
        case 0:
            l[rng() % l.size()] = '\t';
            break;
        case 1:
            l += std::string(10 + rng() % 80, 'L');
            break;
        case 2:
            l[rng() % l.size()] = '\0';
            break;
        case 3:
            l += std::string(40, '\t');
            break;
        }
        text += l + "\n";
    }
    std::string f = write("sparse.c", text);
    const struct {
        int tabs, limit;
    } modes[] = {{1, 0}, {0, 80}, {1, 80}, {1, 62}};
    for (const auto& m : modes) {
        SCOPED_TRACE("-t" + std::to_string(m.tabs) + " -l" + std::to_string(m.limit));
        std::string got = captured([&] { ruvane(f.c_str(), m.tabs, m.limit, 1, 0, 0); });
        std::string want = reference(text, m.tabs != 0, static_cast<uint64_t>(m.limit), true);
        ASSERT_NE(want.find('#'), std::string::npos);
        EXPECT_TRUE(got == want) << "sizes " << got.size() << " and " << want.size();
    }
}

// Every read of a regular file brings a whole buffer, and the reader hands
// on its lines up to the last line feed in it; the rest waits for the next
// read.  The last line feed stands at chosen distances from the end of each
// read: in the last byte, about 256 bytes before it (where the search that
// does without memrchr, outside glibc, changes from one loop to the other),
// far before it, and in the first byte of the read, with several line feeds
// before it each time but the last.
TEST_F(ScanTest, EachReadEndsItsBlockAtItsLastLineFeed)
{
    const size_t distances[] = {
        0, 1, 2, 100, 254, 255, 256, 257, 258, 1000, 70000, kReadBuffer - 1, 0, 256, 5000, 255, 0};
    std::mt19937 rng(4242);
    std::string text;
    std::vector<uint64_t> want_ends;
    for (size_t k = 0; k < sizeof distances / sizeof *distances; k++) {
        size_t end_of_read = (k + 1) * kReadBuffer;
        size_t lf = end_of_read - distances[k] - 1;
        ASSERT_LE(text.size(), lf);
        while (lf - text.size() > 400)
            text += std::string(rng() % 300, 'a' + static_cast<char>(k)) + "\n";
        text += std::string(lf - text.size(), 'x') + "\n";
        text += std::string(distances[k], 'y');
        want_ends.push_back(lf + 1);
    }
    text += "the last line";
    std::string f = write("reads.txt", text);

    struct Seen {
        std::string bytes;
        std::vector<uint64_t> ends;
        int tails = 0, pieces = 0;
    } seen;
    LineSink sink {};
    sink.ctx = &seen;
    sink.block = [](void* ctx, char* p, size_t n) {
        Seen& s = *static_cast<Seen*>(ctx);
        s.bytes.append(p, n);
        s.ends.push_back(s.bytes.size());
    };
    sink.tail = [](void* ctx, char* p, size_t n) {
        Seen& s = *static_cast<Seen*>(ctx);
        s.bytes.append(p, n);
        s.tails++;
    };
    sink.piece = [](void* ctx, const char*, size_t, uint64_t) {
        static_cast<Seen*>(ctx)->pieces++;
    };
    sink.piece_end = [](void*) {
        return 0;
    };

    int fd = open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Input in {fd, true, 0, static_cast<uint64_t>(text.size())};
    EXPECT_EQ(read_lines(in, sink), 0);
    close(fd);
    EXPECT_EQ(seen.ends, want_ends);
    EXPECT_EQ(seen.tails, 1);
    EXPECT_EQ(seen.pieces, 0);
    EXPECT_TRUE(seen.bytes == text) << "sizes " << seen.bytes.size() << " and " << text.size();
}

// Lines around and past the size of the read buffer are reported
// whole, with their true length, and later lines keep their numbers.
TEST_F(ScanTest, VerboseReportsOfLinesPastTheBuffer)
{
    auto pad3 = [](uint64_t v) {
        std::string n = std::to_string(v);
        return std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n;
    };
    const size_t sizes[] = {kReadBuffer - 1, kReadBuffer, kReadBuffer + 1, 1200000};
    std::string text, want_tabs, want_lens;
    uint64_t line = 0;
    for (size_t size : sizes) {
        std::string l(size, 'q');
        l[size / 3] = '\t';
        text += l + "\n\tshort\n";
        line += 2;
        want_tabs += "#" + pad3(line - 1) + ": (tabs: 1) |" + l + "|\n";
        want_tabs += "#" + pad3(line) + ": (tabs: 1) |\tshort|\n";
        want_lens += "#" + pad3(line - 1) + ": (" + std::to_string(size) + ") |" + l + "|\n";
    }
    want_tabs += "*****  TABS IN USE  *****: Number of tabs in the file is 8.\n";
    want_lens += "***** LINE TOO LONG *****: 4 lines longer than 80. "
                 "Longest line is 7 at 1200000 chars.\n";
    std::string f = write("wide.c", text);

    EXPECT_EQ(captured([&] { ruvane(f.c_str(), 1, 80, 1, 0, 0); }), want_tabs + want_lens);
}

// Checks bytes that come through a pipe, opened by name as /dev/fd/N the way
// a shell's process substitution hands one over, and written in pieces of
// uneven size so that the reads end anywhere.
std::string check_piped(const std::string& bytes, int tabs, int limit, int verbose, int color)
{
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe";
        return "";
    }
    std::thread writer([&bytes, fd = fds[1]] {
        unsigned seed = 7;
        for (size_t at = 0; at < bytes.size();) {
            seed = seed * 1103515245u + 12345u;
            size_t n = std::min(bytes.size() - at, size_t(1) + (seed >> 8) % 70000);
            ssize_t put = ::write(fd, bytes.data() + at, n);
            if (put <= 0)
                break;
            at += static_cast<size_t>(put);
        }
        close(fd);
    });
    std::string path = "/dev/fd/" + std::to_string(fds[0]);
    std::string out = captured([&] { ruvane(path.c_str(), tabs, limit, verbose, color, 0); });
    writer.join();
    close(fds[0]);
    return out;
}

// An input that can be read only once gives exactly what a regular file with
// the same bytes gives, in every mode: the long-line reports of a one-pass
// read wait for the tab summary, in memory and, past a few MiB, in a
// temporary file.
TEST_F(ScanTest, PipesMatchRegularFiles)
{
    std::string many_long;
    for (int i = 0; i < 120000; i++)
        many_long += (i % 3 == 0 ? "\t" : "") + std::string(81 + i % 50, 'a' + i % 26) + "\n";
    std::string huge(1300000, 'h');
    huge[5] = '\t';
    const struct {
        const char* name;
        std::string text;
    } inputs[] = {
        {"mixed", mixed_text()},
        {"many long lines", many_long},
        {"huge lines", "\tfirst\n" + huge + "\n" + std::string(90, 'x') + "\n" + huge},
    };
    const struct {
        int tabs, limit, verbose, color;
    } modes[] = {
        {1, 80, 0, 0},
        {1, 0, 1, 0},
        {0, 80, 1, 0},
        {1, 80, 1, 0},
        {1, 120, 1, 1},
    };
    for (const auto& in : inputs) {
        std::string f = write("input.c", in.text);
        for (const auto& m : modes) {
            SCOPED_TRACE(std::string(in.name) + " -t" + std::to_string(m.tabs) + " -l" +
                std::to_string(m.limit) + " -v" + std::to_string(m.verbose));
            std::string want =
                captured([&] { ruvane(f.c_str(), m.tabs, m.limit, m.verbose, m.color, 0); });
            std::string got = check_piped(in.text, m.tabs, m.limit, m.verbose, m.color);
            ASSERT_FALSE(want.empty());
            EXPECT_TRUE(got == want) << "sizes " << got.size() << " and " << want.size();
        }
    }
}

volatile sig_atomic_t gSignals;

void count_signal(int)
{
    gSignals = gSignals + 1;
}

// Whether thread tid of this process is asleep, as it is while it waits in
// a read of an empty pipe.
bool asleep(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t paren = line.rfind(')');
    return paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'S';
}

// Waits, for at most a minute, until done() is true.
template <class F> bool wait_until(F done)
{
    for (int i = 0; i < 600000; i++) {
        if (done())
            return true;
        usleep(100);
    }
    return false;
}

// A read interrupted by a handled signal, one installed without SA_RESTART
// so that the read comes back with EINTR, is made again: the output is that
// of the regular file.  After each piece the writer waits until the reader
// has taken all of it and sleeps in its next read, signals it there and waits
// for the handler to have run, so every piece costs the reader exactly one
// interrupted read, however busy the machine.
TEST_F(ScanTest, ReadsInterruptedBySignalsLoseNothing)
{
    if (access("/proc/self/task", R_OK) != 0)
        GTEST_SKIP() << "no /proc/self/task to see the reader wait";
    std::string text;
    for (int i = 0; i < 3000; i++)
        text +=
            (i % 3 ? "" : "\t") + std::string(60 + i % 40, static_cast<char>('a' + i % 26)) + "\n";
    std::string f = write("input.c", text);

    struct sigaction sa = {}, old = {}, ignore = {}, old_pipe = {};
    sa.sa_handler = count_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
    // A reader that gave up early must not leave the writer blocked: its
    // end is closed, and the writer's writes then fail instead.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &old_pipe), 0);
    const int kPieces = 6;
    const struct {
        int tabs, limit, verbose;
    } modes[] = {{1, 80, 0}, {1, 80, 1}, {0, 80, 1}};
    for (const auto& m : modes) {
        SCOPED_TRACE("-t" + std::to_string(m.tabs) + " -l" + std::to_string(m.limit) + " -v" +
            std::to_string(m.verbose));
        std::string want = captured([&] { ruvane(f.c_str(), m.tabs, m.limit, m.verbose, 0, 0); });
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        gSignals = 0;
        pthread_t reader = pthread_self();
        pid_t reader_tid = static_cast<pid_t>(syscall(SYS_gettid));
        bool waited = true;
        std::thread writer([&text, &waited, fd = fds[1], reader, reader_tid] {
            size_t step = text.size() / kPieces + 1;
            for (size_t at = 0; at < text.size(); at += step) {
                size_t n = std::min(step, text.size() - at);
                for (size_t done = 0; done < n;) {
                    ssize_t put = ::write(fd, text.data() + at + done, n - done);
                    if (put <= 0)
                        break;
                    done += static_cast<size_t>(put);
                }
                int before = gSignals;
                waited = waited && wait_until([&] {
                    int unread = -1;
                    return ioctl(fd, FIONREAD, &unread) == 0 && unread == 0 && asleep(reader_tid);
                });
                pthread_kill(reader, SIGUSR1);
                waited = waited && wait_until([&] { return gSignals != before; });
            }
            close(fd);
        });
        std::string path = "/dev/fd/" + std::to_string(fds[0]);
        std::string got = captured([&] { ruvane(path.c_str(), m.tabs, m.limit, m.verbose, 0, 0); });
        close(fds[0]);
        writer.join();
        EXPECT_TRUE(waited) << "the reader was never seen waiting in a read";
        EXPECT_EQ(gSignals, kPieces);
        EXPECT_TRUE(got == want) << "sizes " << got.size() << " and " << want.size();
    }
    sigaction(SIGUSR1, &old, nullptr);
    sigaction(SIGPIPE, &old_pipe, nullptr);
}

} // namespace

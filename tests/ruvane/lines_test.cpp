// Every line scan kernel this build has and this CPU runs, against a plain
// byte-by-byte count.
#include "lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The counts the slow, obvious way; false when a NUL is in the block.
bool reference(const std::string& b, uint64_t limit, LineCounts* out)
{
    LineCounts c = {};
    uint64_t len = 0;
    for (char ch : b) {
        if (ch == '\0')
            return false;
        c.tabs += ch == '\t';
        if (ch != '\n') {
            len++;
            continue;
        }
        c.lines++;
        if (len > limit) {
            c.long_count++;
            if (len > c.longest) {
                c.longest = len;
                c.longest_line = c.lines;
            }
        }
        len = 0;
    }
    *out = c;
    return true;
}

// Runs every usable kernel over [p, p + n), whose bytes are those of block.
void expect_same_at(const char* p, const std::string& block, uint64_t limit)
{
    LineCounts want;
    bool ok = reference(block, limit, &want);
    for (const Kernel& k : usable_kernels()) {
        SCOPED_TRACE(k.name);
        LineCounts got = {};
        ASSERT_EQ(k.fn(p, block.size(), limit, &got), ok);
        if (!ok)
            continue;
        EXPECT_EQ(got.lines, want.lines);
        EXPECT_EQ(got.tabs, want.tabs);
        EXPECT_EQ(got.long_count, want.long_count);
        EXPECT_EQ(got.longest, want.longest);
        EXPECT_EQ(got.longest_line, want.longest_line);
    }
}

void expect_same(const std::string& block, uint64_t limit)
{
    expect_same_at(block.data(), block, limit);
}

const uint64_t kLimits[] = {1, 5, 62, 63, 64, 65, 80, 127, 128, 1000, UINT64_MAX};

// Blocks of lines whose lengths sit around the limits and the chunk size,
// cut at every length around the vector widths.
TEST(LineScanners, LinesAroundLimitsAndChunkEdges)
{
    std::mt19937 rng(3);
    const size_t lens[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 62, 63, 64, 65, 79, 80, 81, 127, 128,
        129, 200, 1000, 5000};
    for (uint64_t limit : kLimits) {
        for (int round = 0; round < 40; round++) {
            std::string block;
            while (block.size() < static_cast<size_t>(round) * 37 + 1) {
                std::string line(lens[rng() % (sizeof lens / sizeof lens[0])], 'a');
                for (char& ch : line)
                    if (rng() % 9 == 0)
                        ch = '\t';
                block += line + "\n";
            }
            SCOPED_TRACE(
                "limit " + std::to_string(limit) + ", " + std::to_string(block.size()) + " bytes");
            expect_same(block, limit);
        }
    }
}

// Every byte value but the NUL, in random blocks of every size up to a few
// chunks; then a NUL at every place of a block, which every scanner refuses.
TEST(LineScanners, EveryByteValueAndEveryNulPlace)
{
    std::mt19937 rng(11);
    for (size_t n = 1; n <= 300; n++) {
        std::string block(n, ' ');
        for (char& ch : block)
            ch = static_cast<char>(1 + rng() % 255);
        block.back() = '\n';
        for (uint64_t limit : {uint64_t(1), uint64_t(3), uint64_t(80), UINT64_MAX}) {
            SCOPED_TRACE(std::to_string(n) + " bytes, limit " + std::to_string(limit));
            expect_same(block, limit);
        }
    }
    std::string block;
    for (int i = 0; i < 200; i++)
        block += std::string(i % 90, 'a' + i % 26) + (i % 4 ? "\t\n" : "\n");
    for (size_t at = 0; at < block.size(); at += 7) {
        std::string with_nul = block;
        with_nul[at] = '\0';
        SCOPED_TRACE("NUL at " + std::to_string(at));
        expect_same(with_nul, 80);
    }
}

// Very long lines and huge blocks: more than 63 chunks between TAB sums,
// lines longer than any chunk run, the longest first among equals.
TEST(LineScanners, LongLinesAndLargeBlocks)
{
    std::string block;
    block += std::string(100000, '\t') + "\n";
    block += std::string(70000, 'x') + "\n";
    block += std::string(100000, 'y') + "\n";
    block += "short\n";
    block += std::string(100000, 'z') + "\n";
    for (uint64_t limit : kLimits) {
        SCOPED_TRACE(limit);
        expect_same(block, limit);
    }
    std::string many;
    for (int i = 0; i < 50000; i++)
        many += std::string(i % 120, i % 3 ? 'q' : '\t') + "\r\n";
    for (uint64_t limit : kLimits) {
        SCOPED_TRACE(limit);
        expect_same(many, limit);
    }
}

// The densest blocks there are, repeated far past the runs of chunks after
// which a kernel sums up its counts in narrow lanes, and then a long line:
// lane counts that overflow, or are read before they are summed up, show as
// wrong totals or a wrong line number for the long line.
TEST(LineScanners, DenseBlocksThenALongLine)
{
    const struct {
        const char* unit;
        size_t repeats;
    } cases[] = {
        {"\n", 64 * 200},
        {"\t\n", 64 * 130},
        {"\t\t\t\n", 64 * 70},
        {"a\n", 64 * 64},
        {"\t", 64 * 300 - 1},
        {"\n", 64 * 63},
        {"\n", 64 * 63 + 1},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
        for (int long_at : {0, 1, 2}) {
            std::string block;
            for (size_t r = 0; r < cases[i].repeats; r++)
                block += cases[i].unit;
            // The long line after all of them, in the middle, or nowhere.
            if (long_at == 0)
                block += std::string(300, 'x') + "\n";
            else if (long_at == 1)
                block.insert(block.size() / 2, std::string(200, 'y') + "\n");
            if (block.back() != '\n')
                block += '\n';
            for (uint64_t limit : kLimits) {
                SCOPED_TRACE("case " + std::to_string(i) + ", long line at " +
                    std::to_string(long_at) + ", limit " + std::to_string(limit));
                expect_same(block, limit);
            }
        }
    }
}

// One line just under, at and just over each limit around the chunk size,
// its line feed moved over every place of a chunk by a short line before
// it, and followed by lines that end on the chunk edges: a walk that takes
// the wrong line feed of a chunk as the first or the last, or keeps the
// wrong length for the line left open, shows here.
TEST(LineScanners, OneLineAtEveryPlaceAroundEachLimit)
{
    const uint64_t limits[] = {1, 62, 63, 64, 65, 126, 127, 128};
    for (uint64_t limit : limits) {
        for (uint64_t len : {limit - 1, limit, limit + 1, limit + 64}) {
            for (size_t shift = 0; shift <= 64; shift++) {
                std::string block;
                if (shift != 0)
                    block += std::string(shift - 1, '\t') + "\n";
                block += std::string(len, 'a') + "\n";
                block += std::string(64 - block.size() % 64 + 63, 'b') + "\n";
                block += std::string(63, 'c') + "\n";
                SCOPED_TRACE("limit " + std::to_string(limit) + ", line of " + std::to_string(len) +
                    " after " + std::to_string(shift) + " bytes");
                expect_same(block, limit);
            }
        }
    }
}

// Blocks of every length up to a few chunks, a line feed every so many
// bytes and one at the end, against limits around the widest padded tail
// of a kernel and limits past any length: the bytes that pad the tail of a
// block, and lengths kept less the limit, must count no line.
TEST(LineScanners, PaddedTailsAndLimitsPastAnyLine)
{
    const size_t every[] = {30, 63, 64, 65, 200};
    const uint64_t limits[] = {63, 64, 100, 126, 127, 128, 255, uint64_t(1) << 62,
        (uint64_t(1) << 62) + 1, UINT64_MAX - 1};
    for (size_t gap : every) {
        for (size_t n = 1; n <= 5 * 64 + 1; n++) {
            std::string block(n, 'b');
            for (size_t i = gap - 1; i < n; i += gap)
                block[i] = '\n';
            block.back() = '\n';
            for (uint64_t limit : limits) {
                SCOPED_TRACE("a line feed every " + std::to_string(gap) + " of " +
                    std::to_string(n) + " bytes, limit " + std::to_string(limit));
                expect_same(block, limit);
            }
        }
    }
}

// Blocks that end right before a page nobody may touch, and blocks that
// start right after one: a kernel that loads a byte outside its block dies.
TEST(LineScanners, BlocksFlushAgainstAnInaccessiblePage)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Three pages: none, two readable ones, none.
    char* map = static_cast<char*>(
        mmap(nullptr, 4 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(mprotect(map, page, PROT_NONE), 0);
    ASSERT_EQ(mprotect(map + 3 * page, page, PROT_NONE), 0);
    char* first = map + page;
    char* past = map + 3 * page;

    std::mt19937 rng(5);
    for (size_t n = 1; n <= 200; n++) {
        std::string block(n, 'a');
        for (char& ch : block) {
            unsigned r = rng() % 8;
            ch = r == 0 ? '\t' : r == 1 ? '\n' : static_cast<char>('a' + r);
        }
        block.back() = '\n';
        for (uint64_t limit : {uint64_t(2), uint64_t(70), UINT64_MAX}) {
            SCOPED_TRACE(std::to_string(n) + " bytes, limit " + std::to_string(limit));
            memcpy(past - n, block.data(), n);
            expect_same_at(past - n, block, limit);
            memcpy(first, block.data(), n);
            expect_same_at(first, block, limit);
        }
    }
    munmap(map, 4 * page);
}

// The list starts with the plain kernel and holds only known names, each once;
// the chosen kernel is its last; the portable build has the plain one alone.
TEST(LineScanners, TheChosenOneIsUsable)
{
    const KernelList& kernels = usable_kernels();
    ASSERT_GE(kernels.count, 1u);
    ASSERT_LE(kernels.count, sizeof kernels.items / sizeof kernels.items[0]);
    EXPECT_STREQ(kernels.items[0].name, "plain");
    EXPECT_EQ(kernels.items[0].fn, &scan_lines_plain);
    EXPECT_STREQ(chosen_kernel().name, kernels.items[kernels.count - 1].name);
    EXPECT_EQ(chosen_kernel().fn, kernels.items[kernels.count - 1].fn);
    const std::set<std::string> known = {"plain", "sse2", "ssse3", "avx2", "avx512", "neon"};
    std::set<std::string> seen;
    for (const Kernel& k : kernels) {
        EXPECT_EQ(known.count(k.name), 1u) << k.name;
        EXPECT_TRUE(seen.insert(k.name).second) << k.name;
    }
#if RUVANE_KERNELS_X86
    EXPECT_GE(kernels.count, 2u);
    EXPECT_STREQ(kernels.items[1].name, "sse2");
#elif RUVANE_KERNELS_NEON
    // Every 64-bit ARM CPU has NEON: it is there, with no question asked.
    EXPECT_EQ(kernels.count, 2u);
    EXPECT_STREQ(kernels.items[1].name, "neon");
#else
    EXPECT_EQ(kernels.count, 1u);
#endif
}

} // namespace

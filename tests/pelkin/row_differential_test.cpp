// The row builders against the plain reference formatter, on random bytes
// at random widths and offsets, plain and coloured: format_block as the
// program uses it, one row at a time, and every row kernel this machine can run, the plain
// one included, called directly on whole blocks, also on input placed flush
// against a page that cannot be read.
#include "cpu_features.h"
#include "pelkin.h"
#include "reference.h"
#include "rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Builds one row into a buffer of exactly row_capacity bytes, so that the
// sanitizers catch any write past what the builder promises to use.
std::string built_row(
    const std::vector<unsigned char>& bytes, std::size_t width, std::uint64_t offset, bool color)
{
    std::vector<char> buf(row_capacity(width));
    const std::size_t len =
        format_block(buf.data(), bytes.data(), bytes.size(), width, offset, color ? 1 : 0);
    EXPECT_LE(len, buf.size());
    return std::string(buf.data(), len);
}

void expect_same_row(
    const std::vector<unsigned char>& bytes, std::size_t width, std::uint64_t offset)
{
    for (bool color : {false, true}) {
        SCOPED_TRACE(color ? "coloured" : "plain");
        EXPECT_EQ(built_row(bytes, width, offset, color),
            reference::row(bytes.data(), bytes.size(), width, offset, color));
    }
}

std::vector<unsigned char> random_bytes(std::mt19937_64& rng, std::size_t n)
{
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes)
        b = static_cast<unsigned char>(rng());
    return bytes;
}

TEST(RowDifferential, RandomBytesWidthsAndOffsets)
{
    std::mt19937_64 rng(20240611);
    const std::vector<std::size_t> fixed_widths = {
        1, 2, 3, 5, 7, 15, 16, 17, 31, 32, 255, 256, 257, 300, 1023, 4097};
    for (int round = 0; round < 600; ++round) {
        const std::size_t width = round < static_cast<int>(fixed_widths.size())
            ? fixed_widths[static_cast<std::size_t>(round)]
            : 1 + rng() % 700;
        // Full rows, one-byte rows, rows that stop before and after the middle.
        const std::size_t n = round % 3 == 0 ? width : 1 + rng() % width;
        const std::uint64_t offset = round % 4 == 0 ? rng() : (rng() % 0x10000000) * 16;
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) +
            ", n " + std::to_string(n) + ", offset " + std::to_string(offset));
        expect_same_row(random_bytes(rng, n), width, offset);
    }
}

TEST(RowDifferential, OffsetsWhereTheFieldGrows)
{
    // Six digits up to 16 MiB, seven to 256 MiB, eight to 4 GiB, then more.
    const std::uint64_t offsets[] = {0, 0xFFFFF0, 0x1000000, 0xFFFFFF0, 0x10000000, 0xFFFFFFF0,
        0x100000000, 0x100000010, 0xFFFFFFFFFF0, 0x8000000000000000, 0xFFFFFFFFFFFFFFF0};
    std::mt19937_64 rng(7);
    for (std::uint64_t offset : offsets) {
        for (std::size_t width : {1, 5, 16, 257}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", width " + std::to_string(width));
            expect_same_row(random_bytes(rng, width), width, offset);
            expect_same_row(random_bytes(rng, 1 + width / 2), width, offset);
        }
    }
}

TEST(RowDifferential, EveryByteValueInEveryColumn)
{
    // Each byte value shows once in every column of a 16-wide row, which
    // covers the whole hex and character tables at both sides of the gap.
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i)
        all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (std::size_t shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        for (std::size_t at = 0; at < 256; at += 16) {
            std::vector<unsigned char> row(16);
            for (std::size_t i = 0; i < 16; ++i)
                row[i] = all[(at + i + shift) % 256];
            expect_same_row(row, 16, at);
        }
    }
}

TEST(RowFormat, KnownRows)
{
    // Rows taken from the documented examples, checked as literal text too so
    // that a shared misreading by builder and reference cannot pass unseen.
    const std::vector<unsigned char> five = {0x41, 0x42, 0x0A, 0x00, 0x7F};
    EXPECT_EQ(
        built_row(five, 16, 0, false), "000000 41 42 0A 00 7F" + std::string(37, ' ') + "AB...\n");
    EXPECT_EQ(built_row(five, 16, 0, true),
        "\33[0;31m000000 \33[0;34m41 42 0A 00 7F" + std::string(37, ' ') +
            "\33[0;37mAB...\33[0m\n");
    EXPECT_EQ(built_row({'F', 'G'}, 5, 5, false), "000005 46 47             FG\n");
    EXPECT_EQ(built_row({'A'}, 1, 0, false), "000000  41   A\n");
    EXPECT_EQ(built_row({' ', '.', 0x7F, 0x80, 0xFF}, 5, 0x1000000, false),
        "1000000 20 2E  7F 80 FF    ....\n");
    EXPECT_EQ(built_row({'z'}, 2, 0x123456789AULL, false), "123456789A 7A       z\n");
}

// ---- Each kernel on whole blocks ----

std::vector<rows::Kernel> kernels()
{
    const rows::KernelList& usable = rows::usable_kernels();
    return std::vector<rows::Kernel>(usable.begin(), usable.end());
}

// What a block must come out as: its rows one after another.
std::string reference_block(
    const std::vector<unsigned char>& bytes, std::size_t width, std::uint64_t offset, bool color)
{
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += width) {
        const std::size_t n = bytes.size() - at < width ? bytes.size() - at : width;
        out += reference::row(bytes.data() + at, n, width, offset + at, color);
    }
    return out;
}

// Runs one kernel into a buffer of exactly the capacity promised for the
// block's rows, on input that is a heap block of exactly its own size, so
// that the sanitizers catch a vector load or store past either end.
std::string kernel_block(const rows::Kernel& kernel, const std::vector<unsigned char>& bytes,
    std::size_t width, std::uint64_t offset, bool color)
{
    const std::size_t rows_count = (bytes.size() + width - 1) / width;
    std::vector<char> buf(rows_count * row_capacity(width));
    const std::size_t len =
        kernel.format(buf.data(), bytes.data(), bytes.size(), width, offset, color ? 1 : 0);
    EXPECT_LE(len, buf.size());
    return std::string(buf.data(), len < buf.size() ? len : buf.size());
}

void expect_kernels_match(
    const std::vector<unsigned char>& bytes, std::size_t width, std::uint64_t offset)
{
    for (const rows::Kernel& kernel : kernels()) {
        SCOPED_TRACE(std::string("kernel ") + kernel.name);
        for (bool color : {false, true}) {
            SCOPED_TRACE(color ? "coloured" : "plain");
            EXPECT_EQ(kernel_block(kernel, bytes, width, offset, color),
                reference_block(bytes, width, offset, color));
        }
    }
}

TEST(RowKernels, PlainFirstAndTheChosenOneLast)
{
    const std::vector<rows::Kernel> list = kernels();
    ASSERT_FALSE(list.empty());
    EXPECT_STREQ(list.front().name, "plain");
    EXPECT_EQ(list.front().format, &rows::format_block_plain);
    EXPECT_EQ(&rows::chosen_kernel(), &rows::usable_kernels().back());
    EXPECT_EQ(rows::chosen_kernel().format, list.back().format);
#if TEXTKIT_PORTABLE
    // The portable build must not reach a vector kernel, whatever the CPU.
    EXPECT_EQ(list.size(), 1u);
#endif
    for (const rows::Kernel& k : list)
        RecordProperty(std::string("kernel_") + k.name, "usable");
}

TEST(RowKernels, EachKernelThatTheBuildAndTheCpuAllow)
{
    // Asked of the detector here rather than taken from rows.cpp's list: a
    // kernel left out of the list would go untested and unused, one listed
    // without the CPU feature would crash on older machines.
    std::vector<std::string> expected = {"plain"};
#if PELKIN_KERNELS_X86
    const rows::cpu::CpuFeatures cpu = rows::cpu::detect_cpu_features();
    if (cpu.ssse3)
        expected.push_back("ssse3");
    if (cpu.ssse3 && cpu.avx2)
        expected.push_back("avx2");
#elif PELKIN_KERNELS_NEON
    // Every 64-bit ARM CPU has NEON.
    expected.push_back("neon");
#endif
    std::vector<std::string> names;
    for (const rows::Kernel& k : kernels())
        names.push_back(k.name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(std::string(rows::chosen_kernel().name), expected.back());
}

TEST(RowKernels, LengthsAroundVectorWidthsAndRowEdges)
{
    // Every length from one byte to a few rows, at widths below, at and
    // above the 16 and 32 bytes of a vector, odd and even, so that each
    // split of a row into vector runs and leftovers, and each short last
    // row, is met.
    std::mt19937_64 rng(31);
    for (std::size_t width : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 18, 23, 24, 25, 31, 32, 33,
             40, 47, 48, 49, 64, 65}) {
        for (std::size_t n = 1; n <= 3 * width + 2 && n <= 100; ++n) {
            SCOPED_TRACE("width " + std::to_string(width) + ", n " + std::to_string(n));
            expect_kernels_match(random_bytes(rng, n), width, 16 * n);
        }
    }
}

TEST(RowKernels, RandomBlocksAtRandomWidths)
{
    std::mt19937_64 rng(8);
    for (int round = 0; round < 300; ++round) {
        // Mostly narrow rows, where a block holds many; now and then a wide one.
        const std::size_t width = round % 10 == 0 ? 1 + rng() % 3000 : 1 + rng() % 80;
        const std::size_t n = 1 + rng() % (width * (1 + rng() % 12));
        const std::uint64_t offset =
            round % 3 == 0 ? rng() % 0x20000000 : (rng() % 0x100000) * width;
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) +
            ", n " + std::to_string(n) + ", offset " + std::to_string(offset));
        expect_kernels_match(random_bytes(rng, n), width, offset);
    }
}

TEST(RowKernels, BlocksOfTheDumpLoopSize)
{
    // The dump loop hands over about 64 KiB at a time: full blocks, one
    // byte short of full, and one row and a byte more.
    std::mt19937_64 rng(64);
    const struct {
        std::size_t width;
        std::size_t n;
    } cases[] = {{16, 65536}, {16, 65535}, {16, 65536 + 17}, {15, 65535}, {32, 65536}, {7, 65534},
        {1, 4096}, {65536, 65536}, {65536, 65535}, {65536, 70000}};
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + ", n " + std::to_string(c.n));
        expect_kernels_match(random_bytes(rng, c.n), c.width, 0x10000 * 3);
    }
}

TEST(RowKernels, OffsetDigitsChangeWithinABlock)
{
    // Blocks whose rows cross from six to seven offset digits (16 MiB),
    // seven to eight (256 MiB), eight to nine (4 GiB), and further up, with
    // the row before and after the change in the same block.
    const std::uint64_t offsets[] = {0xFFFFC0, 0xFFFFFF8, 0xFFFFFFC0, 0xFFFFFFFFC0,
        0xFFFFFFFFFFFFFFC0, 0x1000000 - 5, 0xFFFFFFFF};
    std::mt19937_64 rng(16);
    for (std::uint64_t offset : offsets) {
        for (std::size_t width : {1, 5, 16, 17, 32}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", width " + std::to_string(width));
            expect_kernels_match(random_bytes(rng, 8 * width + 3), width, offset);
        }
    }
}

TEST(RowKernels, EveryByteValueInEveryColumn)
{
    // The 256 byte values in a row, rotated so that each value takes every
    // column of a 16-wide row, and wrapped to widths either side of it.
    for (std::size_t width : {16, 15, 17, 32, 256}) {
        for (std::size_t shift = 0; shift < 16; ++shift) {
            SCOPED_TRACE("width " + std::to_string(width) + ", shift " + std::to_string(shift));
            std::vector<unsigned char> bytes(256);
            for (std::size_t i = 0; i < 256; ++i)
                bytes[i] = static_cast<unsigned char>(i + shift);
            expect_kernels_match(bytes, width, shift);
        }
    }
}

// `size` bytes placed flush against a page that cannot be touched, right
// before it or right after it, so that a kernel that reads or writes one
// byte too far, or one too early, faults with or without the sanitizers.
class Guarded {
public:
    enum Side { kGuardAfter, kGuardBefore };

    Guarded(std::size_t size, Side side)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        const std::size_t pages = size / page + 1; // room for `size`, at least a page
        length_ = (pages + 1) * page;
        void* map =
            mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        base_ = static_cast<unsigned char*>(map);
        unsigned char* const guard = side == kGuardAfter ? base_ + pages * page : base_;
        data_ = side == kGuardAfter ? guard - size : guard + page;
        if (mprotect(guard, page, PROT_NONE) != 0)
            data_ = nullptr;
    }
    ~Guarded()
    {
        if (base_)
            munmap(base_, length_);
    }
    Guarded(const Guarded&) = delete;
    Guarded& operator=(const Guarded&) = delete;

    unsigned char* data() const
    {
        return data_;
    }

private:
    unsigned char* base_ = nullptr;
    unsigned char* data_ = nullptr;
    std::size_t length_ = 0;
};

TEST(RowKernels, InputAndOutputFlushAgainstAnUnreadablePage)
{
    // The vector kernels load whole registers; near the ends of the input
    // they must step back over bytes already done rather than read past
    // them. Each length is placed so that it ends where an unreadable page
    // begins and so that it begins where one ends; the rows go into a
    // buffer of exactly the promised capacity that ends at such a page.
    std::mt19937_64 rng(4096);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    for (std::size_t width :
        {1, 2, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 47, 48, 64, 100, 5000}) {
        std::vector<std::size_t> lengths;
        for (std::size_t n = 1; n <= 3 * width + 2 && n <= 70; ++n)
            lengths.push_back(n);
        lengths.push_back(page);
        lengths.push_back(page + 1);
        lengths.push_back(2 * page - 1);
        for (std::size_t n : lengths) {
            const std::vector<unsigned char> bytes = random_bytes(rng, n);
            const std::size_t capacity = (n + width - 1) / width * row_capacity(width);
            for (Guarded::Side side : {Guarded::kGuardAfter, Guarded::kGuardBefore}) {
                SCOPED_TRACE("width " + std::to_string(width) + ", n " + std::to_string(n) +
                    (side == Guarded::kGuardAfter ? ", ends at the page"
                                                  : ", starts after the page"));
                Guarded input(n, side);
                ASSERT_NE(input.data(), nullptr);
                std::memcpy(input.data(), bytes.data(), n);
                for (const rows::Kernel& kernel : kernels()) {
                    SCOPED_TRACE(std::string("kernel ") + kernel.name);
                    for (int color : {0, 1}) {
                        Guarded output(capacity, Guarded::kGuardAfter);
                        ASSERT_NE(output.data(), nullptr);
                        char* const out = reinterpret_cast<char*>(output.data());
                        const std::size_t len =
                            kernel.format(out, input.data(), n, width, 0x0FFFFFF0, color);
                        ASSERT_LE(len, capacity);
                        EXPECT_EQ(std::string(out, len),
                            reference_block(bytes, width, 0x0FFFFFF0, color != 0))
                            << (color ? "coloured" : "plain");
                    }
                }
            }
        }
    }
}

TEST(RowKernels, EveryKernelMatchesTheFormatterOfTheProgram)
{
    // format_block is what the dump loop calls; whatever kernel it picked,
    // the rows must be those of each kernel, and of format_block row by row.
    std::mt19937_64 rng(99);
    const std::vector<unsigned char> bytes = random_bytes(rng, 16 * 40 + 9);
    for (bool color : {false, true}) {
        SCOPED_TRACE(color ? "coloured" : "plain");
        std::vector<char> buf(41 * row_capacity(16));
        const std::size_t len =
            format_block(buf.data(), bytes.data(), bytes.size(), 16, 0x123450, color);
        const std::string block(buf.data(), len);
        std::string by_rows;
        for (std::size_t at = 0; at < bytes.size(); at += 16) {
            const std::size_t n = bytes.size() - at < 16 ? bytes.size() - at : 16;
            const std::vector<unsigned char> row(
                bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
            by_rows += built_row(row, 16, 0x123450 + at, color);
        }
        EXPECT_EQ(block, by_rows);
        for (const rows::Kernel& kernel : kernels()) {
            SCOPED_TRACE(std::string("kernel ") + kernel.name);
            EXPECT_EQ(kernel_block(kernel, bytes, 16, 0x123450, color), block);
        }
    }
}

} // namespace

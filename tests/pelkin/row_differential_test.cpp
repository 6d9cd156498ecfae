// The table-driven row builder against the plain reference formatter, on
// random bytes at random widths and offsets, plain and coloured.
#include "pelkin.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds one row into a buffer of exactly row_capacity bytes, so that the
// sanitizers catch any write past what the builder promises to use.
std::string built_row(const std::vector<unsigned char>& bytes, std::size_t width,
                      std::uint64_t offset, bool color) {
    std::vector<char> buf(row_capacity(width));
    const std::size_t len =
        format_row(buf.data(), bytes.data(), bytes.size(), width, offset, color ? 1 : 0);
    EXPECT_LE(len, buf.size());
    return std::string(buf.data(), len);
}

void expect_same_row(const std::vector<unsigned char>& bytes, std::size_t width,
                     std::uint64_t offset) {
    for (bool color : {false, true}) {
        SCOPED_TRACE(color ? "coloured" : "plain");
        EXPECT_EQ(built_row(bytes, width, offset, color),
                  reference::row(bytes.data(), bytes.size(), width, offset, color));
    }
}

std::vector<unsigned char> random_bytes(std::mt19937_64& rng, std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(rng());
    return bytes;
}

TEST(RowDifferential, RandomBytesWidthsAndOffsets) {
    std::mt19937_64 rng(20240611);
    const std::vector<std::size_t> fixed_widths = {1, 2, 3, 5, 7, 15, 16, 17, 31, 32,
                                                   255, 256, 257, 300, 1023, 4097};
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

TEST(RowDifferential, OffsetsWhereTheFieldGrows) {
    // Six digits up to 16 MiB, seven to 256 MiB, eight to 4 GiB, then more.
    const std::uint64_t offsets[] = {0,
                                     0xFFFFF0,
                                     0x1000000,
                                     0xFFFFFF0,
                                     0x10000000,
                                     0xFFFFFFF0,
                                     0x100000000,
                                     0x100000010,
                                     0xFFFFFFFFFF0,
                                     0x8000000000000000,
                                     0xFFFFFFFFFFFFFFF0};
    std::mt19937_64 rng(7);
    for (std::uint64_t offset : offsets) {
        for (std::size_t width : {1, 5, 16, 257}) {
            SCOPED_TRACE("offset " + std::to_string(offset) + ", width " + std::to_string(width));
            expect_same_row(random_bytes(rng, width), width, offset);
            expect_same_row(random_bytes(rng, 1 + width / 2), width, offset);
        }
    }
}

TEST(RowDifferential, EveryByteValueInEveryColumn) {
    // Each byte value shows once in every column of a 16-wide row, which
    // covers the whole hex and character tables at both sides of the gap.
    std::vector<unsigned char> all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
    for (std::size_t shift = 0; shift < 16; ++shift) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        for (std::size_t at = 0; at < 256; at += 16) {
            std::vector<unsigned char> row(16);
            for (std::size_t i = 0; i < 16; ++i) row[i] = all[(at + i + shift) % 256];
            expect_same_row(row, 16, at);
        }
    }
}

TEST(RowFormat, KnownRows) {
    // Rows taken from the documented examples, checked as literal text too so
    // that a shared misreading by builder and reference cannot pass unseen.
    const std::vector<unsigned char> five = {0x41, 0x42, 0x0A, 0x00, 0x7F};
    EXPECT_EQ(built_row(five, 16, 0, false),
              "000000 41 42 0A 00 7F" + std::string(37, ' ') + "AB...\n");
    EXPECT_EQ(built_row(five, 16, 0, true),
              "\33[0;31m000000 \33[0;34m41 42 0A 00 7F" + std::string(37, ' ') +
                  "\33[0;37mAB...\33[0m\n");
    EXPECT_EQ(built_row({'F', 'G'}, 5, 5, false), "000005 46 47             FG\n");
    EXPECT_EQ(built_row({'A'}, 1, 0, false), "000000  41   A\n");
    EXPECT_EQ(built_row({' ', '.', 0x7F, 0x80, 0xFF}, 5, 0x1000000, false),
              "1000000 20 2E  7F 80 FF    ....\n");
    EXPECT_EQ(built_row({'z'}, 2, 0x123456789AULL, false), "123456789A 7A       z\n");
}

}  // namespace

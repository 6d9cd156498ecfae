// Shuffle and constant tables shared by the x86-64 row kernels, made at
// compile time from a description of the row layout. Nothing here needs a
// particular CPU; the kernels load the tables into registers.
#ifndef PELKIN_ROWS_X86_H
#define PELKIN_ROWS_X86_H

namespace rows {
namespace x86 {

// The digits of 16 input bytes form a stream of 32 bytes: the high and the
// low digit of byte 0, then of byte 1, and so on. A hex field places them in
// cells of three columns (a blank and two digits) with one extra blank
// before cell `gap`. This says which stream byte lands in column `j` of the
// field, or kBlank.
constexpr int kBlank = -1;
constexpr int kNoGap = 1000;

constexpr int field_source(int j, int gap) {
    if (j == 3 * gap) return kBlank;
    if (j > 3 * gap) --j;
    const int cell = j / 3;
    const int r = j % 3;
    return r == 0 ? kBlank : 2 * cell + (r - 1);
}

// A shuffle that builds columns start..start+15 of a field from a register
// holding stream bytes base..base+15, and the blanks to merge in.
struct Spread {
    alignas(16) signed char index[16];
    alignas(16) char blanks[16];
};

constexpr Spread make_spread(int start, int gap, int base) {
    Spread s{};
    for (int k = 0; k < 16; ++k) {
        const int src = field_source(start + k, gap);
        if (src == kBlank) {
            s.index[k] = -128;  // pshufb writes zero; the blank is merged in
            s.blanks[k] = ' ';
        } else {
            if (src < base || src > base + 15) throw "cell byte outside the register";
            s.index[k] = static_cast<signed char>(src - base);
            s.blanks[k] = 0;
        }
    }
    return s;
}

// The three registers a run of 16 cells is built from: the pairs of bytes
// 0..7 (stream 0..15), the pairs of bytes 8..15 (stream 16..31) and the
// window between them (stream 10..25).
constexpr int kLowBase = 0;
constexpr int kMidBase = 10;
constexpr int kHighBase = 16;

// Cells without a gap, 48 columns.
constexpr Spread kRun0 = make_spread(0, kNoGap, kLowBase);
constexpr Spread kRun1 = make_spread(16, kNoGap, kMidBase);
constexpr Spread kRun2 = make_spread(32, kNoGap, kHighBase);
// The 49-column field of a full 16-byte row, gap before cell 8: the plain
// row stores columns 0..47, the coloured row columns 1..48 (its escape
// takes the place of column 0).
constexpr Spread kPlain0 = make_spread(0, 8, kLowBase);
constexpr Spread kPlain1 = make_spread(16, 8, kMidBase);
constexpr Spread kPlain2 = make_spread(32, 8, kHighBase);
constexpr Spread kColor0 = make_spread(1, 8, kLowBase);
constexpr Spread kColor1 = make_spread(17, 8, kMidBase);
constexpr Spread kColor2 = make_spread(33, 8, kHighBase);

// A constant of up to 16 bytes, zero after the text, placed at `at`.
struct Fixed {
    alignas(16) char bytes[16];
};
constexpr Fixed make_fixed(const char* s, int at) {
    Fixed f{};
    for (int i = 0; s[i] != '\0'; ++i) f.bytes[at + i] = s[i];
    return f;
}
constexpr Fixed kOffsetEsc = make_fixed("\33[0;31m", 0);
constexpr Fixed kHexEsc = make_fixed(" \33[0;34m", 0);
constexpr Fixed kTextEsc = make_fixed("   \33[0;37m", 0);
constexpr Fixed kResetAt10 = make_fixed("\33[0m\n", 10);
constexpr Fixed kGapAt1 = make_fixed("   ", 1);
constexpr Fixed kNewlineAt4 = make_fixed("\n", 4);

}  // namespace x86
}  // namespace rows

#endif

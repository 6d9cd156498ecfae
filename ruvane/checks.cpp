// A line is everything up to a line feed or the end of the input, however
// long it is; a NUL byte ends the line's text early, for counting, measuring
// and printing alike.  Lines are numbered from 1.
//
// Blocks of whole lines go through the line scan kernel; they are taken
// line by line only when they hold a NUL byte or, with per-line output,
// something to report.  A line too long for the read buffer comes in
// pieces: its counts are gathered as they come, and its text, when a report
// needs it, is read again from a seekable input, or else kept in the spool
// while it comes.  What is read again is checked, segment by segment,
// against a hash of the first reading before it is written, so a file
// rewritten meanwhile never has its new bytes reported under the counts of
// the old ones.
#include "checks.h"

#include "lines.h"
#include "reports.h"
#include "spool.h"
#include "writer.h"

#include <cstring>

namespace {

// A held report: its line number and length, and where its text is: in the
// spool right after the record, or at an offset of the input, in which case
// the hashes of its segments follow the record.
struct Held {
    uint64_t line;
    uint64_t len;
    uint64_t at;
};
const uint64_t kInSpool = UINT64_MAX;

// Text read again is checked in segments of this size, counted from the
// start of its line.  It divides the read buffer, so every piece of a line
// but the last holds whole segments.
const size_t kSegment = kReadBuffer < (size_t(1) << 16) ? kReadBuffer : size_t(1) << 16;
static_assert(kReadBuffer % kSegment == 0, "a piece must hold whole segments");

uint64_t rotl(uint64_t v, int k)
{
    return v << k | v >> (64 - k);
}

uint64_t word(const char* p)
{
    uint64_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// A 64-bit hash of [p, p + n), four multiply chains wide so that it keeps
// up with the read.  It only has to tell a changed file from the one first
// read, not stand up to anyone choosing the bytes.
uint64_t text_hash(const char* p, size_t n)
{
    const uint64_t K1 = 0x9E3779B185EBCA87u, K2 = 0xC2B2AE3D27D4EB4Fu, K3 = 0x165667B19E3779F9u;
    uint64_t v[4] = {K1 + K2, K2, 0, 0 - K1};
    uint64_t h = n * K3;
    for (; n >= 32; n -= 32, p += 32)
        for (int i = 0; i < 4; i++)
            v[i] = rotl(v[i] + word(p + 8 * i) * K2, 31) * K1;
    for (int i = 0; i < 4; i++)
        h = rotl(h ^ rotl(v[i] * K2, 31) * K1, 27) * K1 + K3;
    for (; n >= 8; n -= 8, p += 8)
        h = rotl(h ^ rotl(word(p) * K2, 31) * K1, 27) * K1 + K3;
    for (; n > 0; n--, p++)
        h = rotl(h ^ static_cast<unsigned char>(*p) * K1, 11) * K2;
    h ^= h >> 33;
    h *= K2;
    h ^= h >> 29;
    h *= K3;
    return h ^ (h >> 32);
}

uint64_t segments(uint64_t len)
{
    return (len + kSegment - 1) / kSegment;
}

// Writes n bytes of the input at offset at, read again, with the hashes of
// the first reading's segments in the spool from hashes on.  A segment is
// written only once it is known to be what was first read.  Returns 0, or -1
// when the text cannot be read again as it was.
int reread_checked(const Input& in, uint64_t at, uint64_t n, uint64_t hashes)
{
    static char seg[kSegment];
    uint64_t off = static_cast<uint64_t>(in.base) + at;

    for (; n > 0; hashes += sizeof(uint64_t)) {
        size_t k = n < kSegment ? static_cast<size_t>(n) : kSegment;
        uint64_t h;
        if (spool_get(hashes, &h, sizeof h) != 0 || pread_all(in.fd, seg, k, off) != 0 ||
            text_hash(seg, k) != h)
            return -1;
        outbytes(seg, k);
        off += k;
        n -= k;
    }
    return 0;
}

struct Pass {
    const Input* in;
    bool tabs;
    uint64_t limit; // 0: no long-line check
    bool verbose;
    bool hold; // long-line reports wait for the TAB summary
    LineScanFn scan;
    uint64_t lineno; // lines seen so far
    Findings found;
    // A line that outgrew the buffer: what has been read of it so far and
    // where it starts in the input.  With per-line output it gets a record
    // in the spool, filled in at the end, and after the record its text
    // when the input cannot be read again, or else its segments' hashes.
    bool piece;
    bool piece_nul; // its text already ended at a NUL byte
    uint64_t piece_len;
    uint64_t piece_tabs;
    uint64_t piece_start;
    bool piece_recorded;
    bool piece_spooled;
    uint64_t piece_record; // its record's place in the spool
};

// The one place where long lines are counted: count of them, the first
// longest of which is len bytes long, at line.
void long_lines(Pass& ps, uint64_t count, uint64_t len, uint64_t line)
{
    if (len > ps.found.longest) {
        ps.found.longest = len;
        ps.found.longest_line = line;
    }
    ps.found.long_count += count;
}

void hold(uint64_t line, uint64_t len, const char* text)
{
    Held h = {line, len, kInSpool};
    spool_put(&h, sizeof h);
    spool_put(text, static_cast<size_t>(len));
}

// One line in the general way: [s, e) without its line feed, and *e is ours
// to overwrite.  Used for per-line output and for text that holds NUL bytes.
void do_line(Pass& ps, char* s, char* e)
{
    uint64_t line = ++ps.lineno;

    *e = '\0';
    size_t len = strlen(s);
    if (ps.tabs) {
        uint64_t k = count_byte(s, len, '\t');
        if (k != 0 && ps.verbose) {
            tab_report_head(line, k);
            outbytes(s, len);
            report_tail();
        }
        ps.found.tabs += k;
    }
    if (ps.limit != 0 && len > ps.limit) {
        long_lines(ps, 1, len, line);
        if (ps.hold) {
            hold(line, len, s);
        } else if (ps.verbose) {
            len_report_head(line, len);
            outbytes(s, len);
            report_tail();
        }
    }
}

// Takes [p, p + n), whole lines, through the kernel, unless it holds a NUL
// byte or, with per-line output, anything to report.  Returns false, with
// nothing counted, when its lines must be taken one by one.
bool scan_block(Pass& ps, const char* p, size_t n)
{
    LineCounts c;
    if (!ps.scan(p, n, ps.limit != 0 ? ps.limit : UINT64_MAX, &c))
        return false;
    if (ps.verbose && ((ps.tabs && c.tabs != 0) || c.long_count != 0))
        return false;
    if (ps.tabs)
        ps.found.tabs += c.tabs;
    if (c.long_count != 0)
        long_lines(ps, c.long_count, c.longest, ps.lineno + c.longest_line);
    ps.lineno += c.lines;
    return true;
}

void each_line(Pass& ps, char* p, char* end)
{
    while (p < end) {
        char* e = static_cast<char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
        do_line(ps, p, e);
        p = e + 1;
    }
}

// Per-line output looks at a line only where the kernel finds something to
// report: a clean block costs what it costs without -v.  A block that has
// findings is taken again in slices of a few KiB of whole lines, and only
// the slices with findings line by line.
const size_t kSlice = 4096;

void on_block(void* ctx, char* p, size_t n)
{
    Pass& ps = *static_cast<Pass*>(ctx);
    if (scan_block(ps, p, n))
        return;
    char* end = p + n;
    if (!ps.verbose || n <= kSlice) {
        each_line(ps, p, end);
        return;
    }
    while (p < end) {
        char* cut = end;
        if (static_cast<size_t>(end - p) > kSlice) {
            char* lf = static_cast<char*>(
                memchr(p + kSlice - 1, '\n', static_cast<size_t>(end - p) - (kSlice - 1)));
            cut = lf + 1;
        }
        if (!scan_block(ps, p, static_cast<size_t>(cut - p)))
            each_line(ps, p, cut);
        p = cut;
    }
}

void on_tail(void* ctx, char* p, size_t n)
{
    do_line(*static_cast<Pass*>(ctx), p, p + n);
}

void on_piece(void* ctx, const char* p, size_t n, uint64_t at)
{
    Pass& ps = *static_cast<Pass*>(ctx);
    if (!ps.piece) {
        ps.piece = true;
        ps.piece_start = at;
        ps.piece_recorded = ps.verbose;
        ps.piece_spooled = ps.verbose && !ps.in->seekable;
        if (ps.piece_recorded) {
            ps.piece_record = spool_size();
            Held h = {0, 0, kInSpool};
            spool_put(&h, sizeof h);
        }
    }
    if (ps.piece_nul)
        return;
    const char* nul = static_cast<const char*>(memchr(p, '\0', n));
    size_t len = nul != nullptr ? static_cast<size_t>(nul - p) : n;
    ps.piece_len += len;
    if (ps.tabs)
        ps.piece_tabs += count_byte(p, len, '\t');
    if (ps.piece_spooled) {
        spool_put(p, len);
    } else if (ps.piece_recorded) {
        for (size_t i = 0; i < len; i += kSegment) {
            uint64_t h = text_hash(p + i, len - i < kSegment ? len - i : kSegment);
            spool_put(&h, sizeof h);
        }
    }
    ps.piece_nul = nul != nullptr;
}

// Writes the text of the line gathered in pieces, for one of its reports.
// A text that cannot be read whole, or as it was, still gets its report
// closed.
int piece_text(const Pass& ps)
{
    uint64_t after = ps.piece_record + sizeof(Held);
    int r = ps.piece_spooled ? spool_out(after, ps.piece_len)
                             : reread_checked(*ps.in, ps.piece_start, ps.piece_len, after);
    report_tail();
    return r;
}

int piece_reports(Pass& ps, uint64_t line, uint64_t len)
{
    if (ps.tabs) {
        ps.found.tabs += ps.piece_tabs;
        if (ps.verbose && ps.piece_tabs != 0) {
            tab_report_head(line, ps.piece_tabs);
            if (piece_text(ps) != 0)
                return -1;
        }
    }
    if (ps.limit == 0 || len <= ps.limit)
        return 0;
    long_lines(ps, 1, len, line);
    if (ps.hold) {
        // The text, or the hashes, stay where they are, after the record.
        Held h = {line, len, ps.piece_spooled ? kInSpool : ps.piece_start};
        ps.piece_recorded = false;
        return spool_patch(ps.piece_record, &h, sizeof h);
    }
    if (ps.verbose) {
        len_report_head(line, len);
        return piece_text(ps);
    }
    return 0;
}

int on_piece_end(void* ctx)
{
    Pass& ps = *static_cast<Pass*>(ctx);
    int r = piece_reports(ps, ++ps.lineno, ps.piece_len);
    if (ps.piece_recorded)
        spool_truncate(ps.piece_record);
    ps.piece = ps.piece_nul = ps.piece_recorded = ps.piece_spooled = false;
    ps.piece_len = ps.piece_tabs = 0;
    return r;
}

} // namespace

uint64_t count_byte(const char* p, size_t n, char c)
{
    // The inner loop works on small counters that cannot overflow in 255
    // rounds, which lets the compiler use vector compares.
    const size_t LANES = 32, ROUNDS = 255;
    uint64_t total = 0;

    while (n >= LANES) {
        size_t rounds = n / LANES < ROUNDS ? n / LANES : ROUNDS;
        unsigned char acc[LANES] = {};
        for (size_t r = 0; r < rounds; r++, p += LANES)
            for (size_t j = 0; j < LANES; j++)
                acc[j] = static_cast<unsigned char>(acc[j] + (p[j] == c));
        for (size_t j = 0; j < LANES; j++)
            total += acc[j];
        n -= rounds * LANES;
    }
    for (size_t i = 0; i < n; i++)
        total += p[i] == c;
    return total;
}

int check_input(const Input& in, bool tabs, uint64_t limit, bool verbose, Findings* found)
{
    Pass ps = {};
    ps.in = &in;
    ps.tabs = tabs;
    ps.limit = limit;
    ps.verbose = verbose;
    ps.hold = tabs && limit != 0 && verbose;
    ps.scan = chosen_kernel().fn;
    LineSink sink = {&ps, on_block, on_tail, on_piece, on_piece_end};
    if (read_lines(in, sink) != 0) {
        // The held reports go with the summaries.
        spool_truncate(0);
        return -1;
    }
    *found = ps.found;
    return 0;
}

int replay_held(const Input& in)
{
    uint64_t at = 0;
    uint64_t total = spool_size();
    int r = 0;

    while (r == 0 && at < total) {
        Held h;
        r = spool_get(at, &h, sizeof h);
        if (r != 0)
            break;
        at += sizeof h;
        len_report_head(h.line, h.len);
        if (h.at == kInSpool) {
            r = spool_out(at, h.len);
            at += h.len;
        } else {
            r = reread_checked(in, h.at, h.len, at);
            at += segments(h.len) * sizeof(uint64_t);
        }
        report_tail();
    }
    spool_truncate(0);
    return r;
}

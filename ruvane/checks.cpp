// A line is everything up to a line feed or the end of the input, however
// long it is; a NUL byte ends the line's text early, for counting, measuring
// and printing alike.  Lines are numbered from 1.
//
// Blocks of whole lines go through the line scan kernel; they are taken
// line by line only when they hold a NUL byte or, with per-line output,
// something to report.  A line too long for the read buffer comes in
// pieces: its counts are gathered as they come, and its text, when a report
// needs it, is read again from a regular file (reread.cpp), or else kept in
// the spool while it comes.
#include "checks.h"

#include "lines.h"
#include "reports.h"
#include "reread.h"
#include "spool.h"
#include "writer.h"

#include <cstring>

namespace {

// The record of a deferred report: its line number and length, and where its
// text is: in the spool right after the record, or at an offset of the input,
// in which case the hashes of its segments follow the record.
struct Deferred {
    uint64_t line;
    uint64_t len;
    uint64_t at;
};
const uint64_t kInSpool = UINT64_MAX;

// What the spool keeps of the text of a line that outgrew the buffer, after
// the line's record: nothing (and no record) without per-line output, the
// text itself from an input that cannot be read again, or else its
// segments' hashes.
enum class Copy { none, text, hashes };

// A line that outgrew the buffer, while its pieces come.
struct Piece {
    bool open;       // a line is coming in pieces
    bool cut;        // its text already ended at a NUL byte
    uint64_t len;    // the length of its text so far
    uint64_t tabs;   // the TABs in its text so far
    uint64_t start;  // where it starts in the input
    Copy copy;       // what follows its record
    uint64_t record; // its record's place in the spool, filled in at its end
    bool kept;       // the record stays in the spool as a deferred report
};

struct Pass {
    const Input* in;
    bool tabs;
    uint64_t limit; // 0: no long-line check
    bool verbose;
    bool defer; // long-line reports wait for the TAB summary
    LineScanFn scan;
    uint64_t lineno; // lines seen so far
    Findings found;
    Piece piece;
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

// Defers the long-line report of a line whose text is at hand.
void defer(uint64_t line, uint64_t len, const char* text)
{
    Deferred d = {line, len, kInSpool};
    spool_put(&d, sizeof d);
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
        if (ps.defer) {
            defer(line, len, s);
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
    Piece& pc = ps.piece;
    if (!pc.open) {
        pc.open = true;
        pc.start = at;
        if (ps.verbose) {
            pc.copy = ps.in->seekable ? Copy::hashes : Copy::text;
            pc.record = spool_size();
            Deferred d = {0, 0, kInSpool};
            spool_put(&d, sizeof d);
        }
    }
    if (pc.cut)
        return;
    const char* nul = static_cast<const char*>(memchr(p, '\0', n));
    size_t len = nul != nullptr ? static_cast<size_t>(nul - p) : n;
    pc.len += len;
    if (ps.tabs)
        pc.tabs += count_byte(p, len, '\t');
    if (pc.copy == Copy::text)
        spool_put(p, len);
    else if (pc.copy == Copy::hashes)
        spool_hashes(p, len);
    pc.cut = nul != nullptr;
}

// Writes the text of the line gathered in pieces, for one of its reports.
// A text that cannot be read whole, or as it was, still gets its report
// closed.
int piece_text(const Pass& ps)
{
    const Piece& pc = ps.piece;
    uint64_t after = pc.record + sizeof(Deferred);
    int r = pc.copy == Copy::text ? spool_out(after, pc.len)
                                  : reread_text(*ps.in, pc.start, pc.len, after);
    report_tail();
    return r;
}

int piece_reports(Pass& ps, uint64_t line, uint64_t len)
{
    Piece& pc = ps.piece;
    if (ps.tabs) {
        ps.found.tabs += pc.tabs;
        if (ps.verbose && pc.tabs != 0) {
            tab_report_head(line, pc.tabs);
            if (piece_text(ps) != 0)
                return -1;
        }
    }
    if (ps.limit == 0 || len <= ps.limit)
        return 0;
    long_lines(ps, 1, len, line);
    if (ps.defer) {
        // The text, or the hashes, stay where they are, after the record.
        Deferred d = {line, len, pc.copy == Copy::text ? kInSpool : pc.start};
        pc.kept = true;
        return spool_patch(pc.record, &d, sizeof d);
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
    int r = piece_reports(ps, ++ps.lineno, ps.piece.len);
    if (ps.piece.copy != Copy::none && !ps.piece.kept)
        spool_truncate(ps.piece.record);
    ps.piece = Piece {};
    return r;
}

} // namespace

int check_input(const Input& in, bool tabs, uint64_t limit, bool verbose, Findings* found)
{
    Pass ps = {};
    ps.in = &in;
    ps.tabs = tabs;
    ps.limit = limit;
    ps.verbose = verbose;
    ps.defer = tabs && limit != 0 && verbose;
    ps.scan = chosen_kernel().fn;
    LineSink sink = {&ps, on_block, on_tail, on_piece, on_piece_end};
    if (read_lines(in, sink) != 0) {
        // The deferred reports go with the summaries.
        spool_truncate(0);
        return -1;
    }
    *found = ps.found;
    return 0;
}

int replay_deferred(const Input& in)
{
    uint64_t at = 0;
    uint64_t total = spool_size();
    int r = 0;

    while (r == 0 && at < total) {
        Deferred d;
        r = spool_get(at, &d, sizeof d);
        if (r != 0)
            break;
        at += sizeof d;
        len_report_head(d.line, d.len);
        if (d.at == kInSpool) {
            r = spool_out(at, d.len);
            at += d.len;
        } else {
            r = reread_text(in, d.at, d.len, at);
            at += hashes_size(d.len);
        }
        report_tail();
    }
    spool_truncate(0);
    return r;
}

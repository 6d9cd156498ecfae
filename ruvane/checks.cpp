// A line is everything up to a line feed or the end of the input, however
// long it is; a NUL byte ends the line's text early, for counting, measuring
// and printing alike.  Lines are numbered from 1.
//
// Without per-line output, blocks of whole lines go through the line scan
// kernel; with it, or when a block holds a NUL byte, the lines are taken one
// by one.  A line longer than the read buffer comes in pieces: its counts are
// gathered as they come, and its text, when a report needs it, is read again
// from a seekable input, or else kept in the spool while it comes.
#include "checks.h"

#include "lines.h"
#include "reports.h"
#include "spool.h"
#include "writer.h"

#include <cstring>

namespace {

// A held report: its line number and length, and where its text is: in the
// spool right after the record, or at an offset of the input.
struct Held {
	uint64_t line;
	uint64_t len;
	uint64_t at;
};
const uint64_t kInSpool = UINT64_MAX;

struct Pass {
	const Input *in;
	bool tabs;
	uint64_t limit;          // 0: no long-line check
	bool verbose;
	bool hold;               // long-line reports wait for the TAB summary
	LineScanFn scan;
	uint64_t lineno;         // lines seen so far
	Findings found;
	// A line that outgrew the buffer: what has been read of it so far and
	// where it starts in the input.  On an input that cannot be read again
	// with per-line output, its text goes to the spool after a record
	// whose length is filled in at the end.
	bool piece;
	bool piece_nul;          // its text already ended at a NUL byte
	uint64_t piece_len;
	uint64_t piece_tabs;
	uint64_t piece_start;
	bool piece_spooled;
	uint64_t piece_record;   // its record's place in the spool
};

// The one place where long lines are counted: count of them, the first
// longest of which is len bytes long, at line.
void long_lines(Pass &ps, uint64_t count, uint64_t len, uint64_t line)
{
	if (len > ps.found.longest) {
		ps.found.longest = len;
		ps.found.longest_line = line;
	}
	ps.found.long_count += count;
}

void hold(uint64_t line, uint64_t len, const char *text)
{
	Held h = {line, len, kInSpool};
	spool_put(&h, sizeof h);
	spool_put(text, static_cast<size_t>(len));
}

// One line in the general way: [s, e) without its line feed, and *e is ours
// to overwrite.  Used for per-line output and for text that holds NUL bytes.
void do_line(Pass &ps, char *s, char *e)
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

void on_block(void *ctx, char *p, size_t n)
{
	Pass &ps = *static_cast<Pass *>(ctx);
	LineCounts c;
	if (!ps.verbose && ps.scan(p, n, ps.limit != 0 ? ps.limit : UINT64_MAX, &c)) {
		if (ps.tabs)
			ps.found.tabs += c.tabs;
		if (c.long_count != 0)
			long_lines(ps, c.long_count, c.longest, ps.lineno + c.longest_line);
		ps.lineno += c.lines;
		return;
	}
	char *end = p + n;
	while (p < end) {
		char *e = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
		do_line(ps, p, e);
		p = e + 1;
	}
}

void on_tail(void *ctx, char *p, size_t n)
{
	do_line(*static_cast<Pass *>(ctx), p, p + n);
}

void on_piece(void *ctx, const char *p, size_t n, uint64_t at)
{
	Pass &ps = *static_cast<Pass *>(ctx);
	if (!ps.piece) {
		ps.piece = true;
		ps.piece_start = at;
		ps.piece_spooled = ps.verbose && !ps.in->seekable;
		if (ps.piece_spooled) {
			ps.piece_record = spool_size();
			Held h = {0, 0, kInSpool};
			spool_put(&h, sizeof h);
		}
	}
	if (ps.piece_nul)
		return;
	const char *nul = static_cast<const char *>(memchr(p, '\0', n));
	size_t len = nul != nullptr ? static_cast<size_t>(nul - p) : n;
	ps.piece_len += len;
	if (ps.tabs)
		ps.piece_tabs += count_byte(p, len, '\t');
	if (ps.piece_spooled)
		spool_put(p, len);
	ps.piece_nul = nul != nullptr;
}

// Writes the text of the line gathered in pieces, for one of its reports.
// A text that cannot be read whole still gets its report closed.
int piece_text(const Pass &ps)
{
	int r = ps.piece_spooled
	            ? spool_out(ps.piece_record + sizeof(Held), ps.piece_len)
	            : reread_out(*ps.in, ps.piece_start, ps.piece_len);
	report_tail();
	return r;
}

int piece_reports(Pass &ps, uint64_t line, uint64_t len)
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
		Held h = {line, len, ps.piece_spooled ? kInSpool : ps.piece_start};
		if (!ps.piece_spooled) {
			spool_put(&h, sizeof h);
			return 0;
		}
		// The text stays where it is, after its record.
		ps.piece_spooled = false;
		return spool_patch(ps.piece_record, &h, sizeof h);
	}
	if (ps.verbose) {
		len_report_head(line, len);
		return piece_text(ps);
	}
	return 0;
}

int on_piece_end(void *ctx)
{
	Pass &ps = *static_cast<Pass *>(ctx);
	int r = piece_reports(ps, ++ps.lineno, ps.piece_len);
	if (ps.piece_spooled)
		spool_truncate(ps.piece_record);
	ps.piece = ps.piece_nul = ps.piece_spooled = false;
	ps.piece_len = ps.piece_tabs = 0;
	return r;
}

} // namespace

uint64_t count_byte(const char *p, size_t n, char c)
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

int check_input(const Input &in, bool tabs, uint64_t limit, bool verbose, Findings *found)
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

int replay_held(const Input &in)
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
			r = reread_out(in, h.at, h.len);
		}
		report_tail();
	}
	spool_truncate(0);
	return r;
}

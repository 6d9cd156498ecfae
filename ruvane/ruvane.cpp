// The per-file check: a tab scan and a long-line scan over one file, their
// per-line reports and per-file summaries.
//
// A line is everything up to a line feed or the end of the file, however long
// it is; a NUL byte ends the line's text early, for counting, measuring and
// printing alike.  Lines are numbered from 1.
//
// Reading goes through one buffer that lives for the whole run and only grows
// when a single line does not fit in it.  Whole lines are handled straight
// from the buffer; the tail of a line that a read cut in two moves to the
// front and waits for the next read.
#include "ruvane.h"

#include "termcolors.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int gColor;
int gShowFilename;
int gFilenameWasPrinted;
int tab_errs;    // 1 once any file of the run had a TAB
int len_errs;    // 2 once any file of the run had a long line

const char *gName;    // the file being checked, for its header

char *gBuf;           // the read buffer; one spare byte past gCap
size_t gCap;

// What one pass over a file looks for, and what it found.
struct Pass {
	bool tabs;
	uint64_t limit;          // 0: no long-line check
	bool verbose;
	uint64_t lineno;         // lines seen so far
	uint64_t tab_total;
	uint64_t long_count;
	uint64_t longest;
	uint64_t longest_line;
	// A line that outgrew the buffer while no per-line output wanted its
	// text: what has been read of it so far.
	bool piece;
	bool piece_nul;          // its text already ended at a NUL byte
	uint64_t piece_len;
	uint64_t piece_tabs;
};

Pass new_pass(bool tabs, int limit, bool verbose)
{
	Pass ps = {};
	ps.tabs = tabs;
	ps.limit = limit > 0 ? static_cast<uint64_t>(limit) : 0;
	ps.verbose = verbose;
	return ps;
}

// The colour roles.  Each writes nothing unless colour was asked for.
void VTABS()  { if (gColor) setcolors(32, 40, 0); }
void TABS()   { if (gColor) setcolors(37, 41, 1); }
void VLINES() { if (gColor) setcolors(35, 40, 0); }
void LINES()  { if (gColor) setcolors(37, 41, 1); }
void RESET()  { if (gColor) resetcolors(); }

// A report is its role's colour, the file's header before the first report
// about the file, the text, the reset and a newline: the header is written
// inside the colour and the newline after the reset.
void begin_report(void (*role)())
{
	role();
	if (gShowFilename && !gFilenameWasPrinted) {
		outstr(gName);
		outbytes(":\n", 2);
		gFilenameWasPrinted = 1;
	}
}

void end_report()
{
	RESET();
	outbytes("\n", 1);
}

// Writes v in decimal, right-aligned in at least width places.
void outnum(uint64_t v, int width)
{
	char buf[32];
	char *end = buf + sizeof buf;
	char *p = end;

	do {
		*--p = static_cast<char>('0' + v % 10);
		v /= 10;
	} while (v != 0);
	while (end - p < width)
		*--p = ' ';
	outbytes(p, static_cast<size_t>(end - p));
}

// Counts the bytes equal to c.  The inner loop works on small counters that
// cannot overflow in 255 rounds, which lets the compiler use vector compares.
uint64_t count_byte(const char *p, size_t n, char c)
{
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

void long_line(Pass &ps, uint64_t len, uint64_t line)
{
	if (len > ps.longest) {
		ps.longest = len;
		ps.longest_line = line;
	}
	ps.long_count++;
}

// Counts one finished line that is not printed.
void count_line(Pass &ps, uint64_t len, uint64_t tabs)
{
	ps.lineno++;
	ps.tab_total += tabs;
	if (ps.limit != 0 && len > ps.limit)
		long_line(ps, len, ps.lineno);
}

// Adds [p, p + n), a part of one line, to the piece being gathered.
void add_piece(Pass &ps, const char *p, size_t n)
{
	ps.piece = true;
	if (ps.piece_nul)
		return;
	const char *nul = static_cast<const char *>(memchr(p, '\0', n));
	size_t len = nul != nullptr ? static_cast<size_t>(nul - p) : n;
	ps.piece_len += len;
	if (ps.tabs)
		ps.piece_tabs += count_byte(p, len, '\t');
	ps.piece_nul = nul != nullptr;
}

void end_piece(Pass &ps)
{
	count_line(ps, ps.piece_len, ps.piece_tabs);
	ps.piece = ps.piece_nul = false;
	ps.piece_len = ps.piece_tabs = 0;
}

// One line in the general way: [s, e) without its line feed, and *e is ours
// to overwrite.  Used for verbose output and for text that holds NUL bytes.
void do_line(Pass &ps, char *s, char *e)
{
	uint64_t line = ++ps.lineno;

	*e = '\0';
	size_t len = strlen(s);
	if (ps.tabs) {
		uint64_t k = count_byte(s, len, '\t');
		if (k != 0 && ps.verbose) {
			begin_report(VTABS);
			outbytes("#", 1);
			outnum(line, 3);
			outbytes(": (tabs:", 8);
			outnum(k, 2);
			outbytes(") |", 3);
			outbytes(s, len);
			outbytes("|", 1);
			end_report();
		}
		ps.tab_total += k;
	}
	if (ps.limit != 0 && len > ps.limit) {
		long_line(ps, len, line);
		if (ps.verbose) {
			begin_report(VLINES);
			outbytes("#", 1);
			outnum(line, 3);
			outbytes(": (", 3);
			outnum(len, 3);
			outbytes(") |", 3);
			outbytes(s, len);
			outbytes("|", 1);
			end_report();
		}
	}
}

// The fast path for a block of whole lines without NUL bytes and with no
// per-line output: TABs are counted over the whole block at once, and a
// line is measured only as far as it takes to see that it is short.
void do_plain_block(Pass &ps, const char *p, size_t n, uint64_t tabs)
{
	ps.tab_total += tabs;
	// Line numbers serve only the long-line summary here.
	if (ps.limit == 0)
		return;

	const char *s = p;
	const char *end = p + n;
	uint64_t line = ps.lineno;
	while (s < end) {
		size_t room = static_cast<size_t>(end - s);
		size_t probe = ps.limit + 1 < room ? static_cast<size_t>(ps.limit + 1) : room;
		const char *q = static_cast<const char *>(memchr(s, '\n', probe));
		line++;
		if (q == nullptr) {
			// The block ends with a line feed, so one lies further on.
			q = static_cast<const char *>(memchr(s + probe, '\n', room - probe));
			long_line(ps, static_cast<uint64_t>(q - s), line);
		}
		s = q + 1;
	}
	ps.lineno = line;
}

// [p, p + n) holds whole lines, each ended by its line feed.
void do_block(Pass &ps, char *p, size_t n)
{
	if (!ps.verbose) {
		uint64_t tabs = ps.tabs ? count_byte(p, n, '\t') : 0;
		// A NUL byte cuts its line short, which matters only when there
		// is a TAB or a length to miss behind it.
		if ((tabs == 0 && ps.limit == 0) || memchr(p, '\0', n) == nullptr) {
			do_plain_block(ps, p, n, tabs);
			return;
		}
	}
	char *end = p + n;
	while (p < end) {
		char *e = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
		do_line(ps, p, e);
		p = e + 1;
	}
}

void grow()
{
	size_t cap = gCap == 0 ? size_t(1) << 20 : gCap * 2;
	char *b = static_cast<char *>(realloc(gBuf, cap + 1));
	if (b == nullptr || cap < gCap) {
		outstr("Failed to malloc a line buffer.\n");
		exit(5);
	}
	gBuf = b;
	gCap = cap;
}

const char *last_lf(const char *from, const char *to)
{
	while (to > from)
		if (*--to == '\n')
			return to;
	return nullptr;
}

// Reads the open file to its end and hands every line to the pass.
// Returns 0, or -1 when a read fails.
int scan(int fd, Pass &ps)
{
	size_t len = 0;    // bytes held, none of them a line feed

	for (;;) {
		if (len == gCap) {
			// One line fills the buffer.  Its text is needed only for
			// per-line output; otherwise its counts are enough.
			if (ps.verbose || gCap == 0) {
				grow();
			} else {
				add_piece(ps, gBuf, len);
				len = 0;
			}
		}
		ssize_t got = read(fd, gBuf + len, gCap - len);
		if (got < 0) {
			if (errno == EINTR)
				continue;
			return -1;
		}
		if (got == 0)
			break;
		const char *lf = last_lf(gBuf + len, gBuf + len + got);
		len += static_cast<size_t>(got);
		if (lf == nullptr)
			continue;
		size_t whole = static_cast<size_t>(lf - gBuf) + 1;
		char *p = gBuf;
		if (ps.piece) {
			char *e = static_cast<char *>(memchr(p, '\n', whole));
			add_piece(ps, p, static_cast<size_t>(e - p));
			end_piece(ps);
			p = e + 1;
		}
		do_block(ps, p, static_cast<size_t>(gBuf + whole - p));
		len -= whole;
		memmove(gBuf, gBuf + whole, len);
	}
	if (ps.piece) {
		add_piece(ps, gBuf, len);
		end_piece(ps);
	} else if (len != 0) {
		do_line(ps, gBuf, gBuf + len);
	}
	return 0;
}

void tabs_summary(const Pass &ps)
{
	if (ps.tab_total == 0)
		return;
	begin_report(TABS);
	outstr("*****  TABS IN USE  *****:");
	outstr(" Number of tabs in the file is ");
	outnum(ps.tab_total, 0);
	outbytes(".", 1);
	end_report();
	tab_errs = 1;
}

void lines_summary(const Pass &ps)
{
	if (ps.long_count == 0)
		return;
	begin_report(LINES);
	outstr("***** LINE TOO LONG *****: ");
	if (ps.long_count == 1) {
		outstr("1 line longer than ");
	} else {
		outnum(ps.long_count, 0);
		outstr(" lines longer than ");
	}
	outnum(ps.limit, 0);
	outstr(". Longest line is ");
	outnum(ps.longest_line, 0);
	outstr(" at ");
	outnum(ps.longest, 0);
	outstr(" chars.");
	end_report();
	len_errs = 2;
}

// Opens and scans the file once for what ps asks, then writes the summaries.
// A file that cannot be opened or read gets the same message, uncoloured and
// without header, and no summary.
int check(const char *name, Pass ps)
{
	int fd;
	do
		fd = open(name, O_RDONLY);
	while (fd < 0 && errno == EINTR);
	int r = fd < 0 ? -1 : scan(fd, ps);
	if (fd >= 0)
		close(fd);
	if (r != 0) {
		outstr("Can't open ");
		outstr(name);
		outstr(" for read.\n");
		return -1;
	}
	tabs_summary(ps);
	lines_summary(ps);
	return 0;
}

int dotabs(const char *name, int verbose)
{
	return check(name, new_pass(true, 0, verbose != 0));
}

int dolen(const char *name, int limit, int verbose)
{
	return check(name, new_pass(false, limit, verbose != 0));
}

bool regular_file(const char *name)
{
	struct stat st;
	return stat(name, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int ruvane(const char *name, int tabs, int limit, int verbose, int color,
           int showfilename)
{
	gColor = color;
	gShowFilename = showfilename;
	gFilenameWasPrinted = 0;
	gName = name;

	// Without per-line output both checks can share one read of a regular
	// file: the tab summary is still written before the long-line summary.
	// Anything else (a FIFO, a device) is read twice, once per check.
	if (tabs != 0 && limit > 0 && verbose == 0 && regular_file(name)) {
		if (check(name, new_pass(true, limit, false)) != 0)
			return 4;
		return tab_errs + len_errs;
	}
	if (tabs != 0 && dotabs(name, verbose) != 0)
		return 4;
	if (limit > 0 && dolen(name, limit, verbose) != 0)
		return 4;
	return tab_errs + len_errs;
}

int count_tabs(const char *line)
{
	uint64_t k = count_byte(line, strlen(line), '\t');
	return k > INT_MAX ? INT_MAX : static_cast<int>(k);
}

void striplf(char *line)
{
	size_t n = strlen(line);
	if (n != 0 && line[n - 1] == '\n')
		line[n - 1] = '\0';
}

void mysetcolors(int fg, int bg, int attr)
{
	if (gColor)
		setcolors(fg, bg, attr);
}

void RED()
{
	setcolors(34, 40, 5);
}

void testc()
{
	showcolors();
}

// The per-file check: a tab scan and a long-line scan over one file, their
// per-line reports and per-file summaries.
//
// A line is everything up to a line feed or the end of the file, however long
// it is; a NUL byte ends the line's text early, for counting, measuring and
// printing alike.  Lines are numbered from 1.
//
// Every input is opened once and, as a rule, read once for both checks, so a
// pipe, a FIFO or a terminal gives exactly what a regular file with the same
// bytes gives.  All tab output comes before any long-line output; when the
// long-line reports of a one-pass read are printed per line, they are held
// back until the tab summary is out.  A regular file read with per-line
// reports is simply read twice, from the same descriptor.
//
// Reading goes through one buffer that lives for the whole run.  Whole lines
// are handled straight from the buffer; the tail of a line that a read cut in
// two moves to the front and waits for the next read.  A line that fills the
// whole buffer is counted piece by piece, and its text, when a report needs
// it, is read again from the file; only an input that cannot be read twice
// makes the buffer grow to hold such a line whole.
#include "ruvane.h"

#include "lines.h"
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
LineScanner gScanLines;

char *gBuf;           // the read buffer; one spare byte past gCap
size_t gCap;

// The input being checked.
struct Input {
	int fd;
	bool seekable;    // a regular file: any range of it can be read again
	off_t base;       // where reading started
};

// What one pass over a file looks for, and what it found.
struct Pass {
	bool tabs;
	uint64_t limit;          // 0: no long-line check
	bool verbose;
	bool hold;               // long-line reports wait for the tab summary
	uint64_t lineno;         // lines seen so far
	uint64_t tab_total;
	uint64_t long_count;
	uint64_t longest;
	uint64_t longest_line;
	// A line that outgrew the buffer: what has been read of it so far,
	// and where it starts in the input.
	bool piece;
	bool piece_nul;          // its text already ended at a NUL byte
	uint64_t piece_len;
	uint64_t piece_tabs;
	uint64_t piece_start;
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

// The per-line reports come in three steps, so that the line's text between
// the bars can come from the buffer, from the file or from the held reports.
void tab_report_head(uint64_t line, uint64_t tabs)
{
	begin_report(VTABS);
	outbytes("#", 1);
	outnum(line, 3);
	outbytes(": (tabs:", 8);
	outnum(tabs, 2);
	outbytes(") |", 3);
}

void len_report_head(uint64_t line, uint64_t len)
{
	begin_report(VLINES);
	outbytes("#", 1);
	outnum(line, 3);
	outbytes(": (", 3);
	outnum(len, 3);
	outbytes(") |", 3);
}

void report_tail()
{
	outbytes("|", 1);
	end_report();
}

// Reads n bytes at off, retrying short reads.  Returns 0, or -1 when the
// read fails or the file has become shorter.
int pread_all(int fd, char *dst, size_t n, uint64_t off)
{
	while (n > 0) {
		ssize_t got = pread(fd, dst, n, static_cast<off_t>(off));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return -1;
		dst += got;
		off += static_cast<uint64_t>(got);
		n -= static_cast<size_t>(got);
	}
	return 0;
}

// Copies n bytes at off in a file to standard output, a block at a time.
int copy_out(int fd, uint64_t off, uint64_t n)
{
	static char chunk[1 << 16];

	while (n > 0) {
		size_t k = n < sizeof chunk ? static_cast<size_t>(n) : sizeof chunk;
		if (pread_all(fd, chunk, k, off) != 0)
			return -1;
		outbytes(chunk, k);
		off += k;
		n -= k;
	}
	return 0;
}

// The long-line reports of a one-pass read with per-line output, held until
// the tab summary is out.  Each is a record of the line number and the length
// (eight bytes each) followed by the text.  Records gather in memory; past
// kHeldMemory they move to a temporary file, so that an endless stream of
// long lines needs no endless memory.  When no temporary file can be had,
// they stay in memory.  The held stream is the file's first gSpilled bytes
// followed by the gHeldLen bytes in memory.
const size_t kHeldMemory = size_t(8) << 20;
char *gHeld;
size_t gHeldLen;
size_t gHeldCap;
FILE *gSpill;
uint64_t gSpilled;
bool gNoSpill;           // the temporary file failed once; memory only

[[noreturn]] void out_of_memory()
{
	outstr("Failed to malloc a line buffer.\n");
	exit(5);
}

// Moves the held bytes from memory to the temporary file.  A write that
// fails leaves the file as it was and the bytes in memory.
void spill()
{
	if (gSpill == nullptr) {
		gSpill = tmpfile();
		if (gSpill == nullptr) {
			gNoSpill = true;
			return;
		}
	}
	int fd = fileno(gSpill);
	const char *p = gHeld;
	size_t n = gHeldLen;
	uint64_t off = gSpilled;
	while (n > 0) {
		ssize_t put = pwrite(fd, p, n, static_cast<off_t>(off));
		if (put < 0 && errno == EINTR)
			continue;
		if (put <= 0) {
			if (ftruncate(fd, static_cast<off_t>(gSpilled)) != 0) {
				// The file's tail is unknown now; it is read only up to
				// gSpilled, so that is harmless.
			}
			gNoSpill = true;
			return;
		}
		p += put;
		n -= static_cast<size_t>(put);
		off += static_cast<uint64_t>(put);
	}
	gSpilled = off;
	gHeldLen = 0;
}

void hold_bytes(const char *p, size_t n)
{
	while (n > 0) {
		if (gHeldLen == gHeldCap) {
			if (gHeldLen >= kHeldMemory && !gNoSpill)
				spill();
			if (gHeldLen == gHeldCap) {
				size_t cap = gHeldCap == 0 ? size_t(1) << 16 : gHeldCap * 2;
				char *b = static_cast<char *>(realloc(gHeld, cap));
				if (b == nullptr || cap < gHeldCap)
					out_of_memory();
				gHeld = b;
				gHeldCap = cap;
			}
		}
		size_t k = gHeldCap - gHeldLen < n ? gHeldCap - gHeldLen : n;
		memcpy(gHeld + gHeldLen, p, k);
		gHeldLen += k;
		p += k;
		n -= k;
	}
}

void hold(uint64_t line, uint64_t len, const char *text)
{
	char head[16];
	memcpy(head, &line, 8);
	memcpy(head + 8, &len, 8);
	hold_bytes(head, sizeof head);
	hold_bytes(text, static_cast<size_t>(len));
}

// Hands n bytes of the held stream from position *at to dst, or to standard
// output when dst is null.  The file part is read through a window of its
// own, a large block at a time.
int take(uint64_t *at, char *dst, uint64_t n)
{
	static char window[1 << 16];
	static uint64_t win_off, win_len;

	if (*at == 0)
		win_off = win_len = 0;
	while (n > 0) {
		const char *src;
		uint64_t k;
		if (*at < gSpilled) {
			if (*at < win_off || *at >= win_off + win_len) {
				uint64_t want = gSpilled - *at < sizeof window ? gSpilled - *at : sizeof window;
				if (pread_all(fileno(gSpill), window, static_cast<size_t>(want), *at) != 0)
					return -1;
				win_off = *at;
				win_len = want;
			}
			src = window + (*at - win_off);
			k = win_off + win_len - *at;
		} else {
			src = gHeld + (*at - gSpilled);
			k = gSpilled + gHeldLen - *at;
		}
		if (k > n)
			k = n;
		if (dst != nullptr) {
			memcpy(dst, src, static_cast<size_t>(k));
			dst += k;
		} else {
			outbytes(src, static_cast<size_t>(k));
		}
		*at += k;
		n -= k;
	}
	return 0;
}

void forget_held()
{
	gHeldLen = 0;
	gSpilled = 0;
	if (gSpill != nullptr) {
		fclose(gSpill);
		gSpill = nullptr;
	}
}

// Prints the held reports in their order and forgets them.
int replay()
{
	uint64_t at = 0;
	uint64_t total = gSpilled + gHeldLen;
	int r = 0;

	while (r == 0 && at < total) {
		char head[16];
		uint64_t line, len;
		r = take(&at, head, sizeof head);
		if (r != 0)
			break;
		memcpy(&line, head, 8);
		memcpy(&len, head + 8, 8);
		len_report_head(line, len);
		r = take(&at, nullptr, len);
		if (r == 0)
			report_tail();
	}
	forget_held();
	return r;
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

// The line gathered piece by piece is complete.  Its reports read its text
// again from the file, which only a seekable input gets this way with
// per-line output on.
int end_piece(const Input &in, Pass &ps)
{
	uint64_t line = ++ps.lineno;
	uint64_t len = ps.piece_len;
	uint64_t start = static_cast<uint64_t>(in.base) + ps.piece_start;

	ps.piece = ps.piece_nul = false;
	ps.piece_len = 0;
	if (ps.tabs) {
		ps.tab_total += ps.piece_tabs;
		if (ps.verbose && ps.piece_tabs != 0) {
			tab_report_head(line, ps.piece_tabs);
			if (copy_out(in.fd, start, len) != 0)
				return -1;
			report_tail();
		}
		ps.piece_tabs = 0;
	}
	if (ps.limit != 0 && len > ps.limit) {
		long_line(ps, len, line);
		if (ps.verbose) {
			len_report_head(line, len);
			if (copy_out(in.fd, start, len) != 0)
				return -1;
			report_tail();
		}
	}
	return 0;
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
			tab_report_head(line, k);
			outbytes(s, len);
			report_tail();
		}
		ps.tab_total += k;
	}
	if (ps.limit != 0 && len > ps.limit) {
		long_line(ps, len, line);
		if (ps.hold) {
			hold(line, len, s);
		} else if (ps.verbose) {
			len_report_head(line, len);
			outbytes(s, len);
			report_tail();
		}
	}
}

// [p, p + n) holds whole lines, each ended by its line feed.  Without
// per-line output the block goes through the line scanner in one pass; only
// a block with a NUL byte in it, or per-line output, takes the lines one by
// one.
void do_block(Pass &ps, char *p, size_t n)
{
	LineCounts c;
	if (!ps.verbose && gScanLines(p, n, ps.limit != 0 ? ps.limit : UINT64_MAX, &c)) {
		if (ps.tabs)
			ps.tab_total += c.tabs;
		if (c.long_count != 0) {
			ps.long_count += c.long_count;
			if (c.longest > ps.longest) {
				ps.longest = c.longest;
				ps.longest_line = ps.lineno + c.longest_line;
			}
		}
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

// The first size of the read buffer.  The fuzzer builds with a tiny one, so
// that short inputs reach the paths of lines that outgrow the buffer.
#ifndef RUVANE_READ_BUFFER
#define RUVANE_READ_BUFFER (size_t(1) << 20)
#endif

void grow()
{
	size_t cap = gCap == 0 ? size_t(RUVANE_READ_BUFFER) : gCap * 2;
	char *b = static_cast<char *>(realloc(gBuf, cap + 1));
	if (b == nullptr || cap < gCap)
		out_of_memory();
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

// Reads the input to its end and hands every line to the pass.
// Returns 0, or -1 when a read fails.
int scan(const Input &in, Pass &ps)
{
	size_t len = 0;       // bytes held, none of them a line feed
	uint64_t front = 0;   // where gBuf[0] stands in the input

	for (;;) {
		if (len == gCap) {
			// One line fills the buffer.  Its counts are enough, and its
			// text can be read again when a report needs it, except from
			// an input that can be read only once.
			if (gCap == 0 || (ps.verbose && !in.seekable)) {
				grow();
			} else {
				if (!ps.piece)
					ps.piece_start = front;
				add_piece(ps, gBuf, len);
				front += len;
				len = 0;
			}
		}
		ssize_t got = read(in.fd, gBuf + len, gCap - len);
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
			if (end_piece(in, ps) != 0)
				return -1;
			p = e + 1;
		}
		do_block(ps, p, static_cast<size_t>(gBuf + whole - p));
		len -= whole;
		memmove(gBuf, gBuf + whole, len);
		front += whole;
	}
	if (ps.piece) {
		add_piece(ps, gBuf, len);
		return end_piece(in, ps);
	}
	if (len != 0)
		do_line(ps, gBuf, gBuf + len);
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

// The tab check alone, with per-line output, over a regular file.
int dotabs(const Input &in)
{
	Pass ps = new_pass(true, 0, true);
	if (scan(in, ps) != 0)
		return -1;
	tabs_summary(ps);
	return 0;
}

// The long-line check alone, with per-line output, over a regular file that
// the tab check has just read: from the same start again.
int dolen(const Input &in, int limit)
{
	if (lseek(in.fd, in.base, SEEK_SET) != in.base)
		return -1;
	Pass ps = new_pass(false, limit, true);
	if (scan(in, ps) != 0)
		return -1;
	lines_summary(ps);
	return 0;
}

// Runs the checks over one opened input and writes their summaries.
int run_checks(const Input &in, bool tabs, int limit, bool verbose)
{
	if (tabs && limit > 0 && verbose && in.seekable)
		return dotabs(in) != 0 ? -1 : dolen(in, limit);
	Pass ps = new_pass(tabs, limit, verbose);
	ps.hold = tabs && limit > 0 && verbose;
	if (scan(in, ps) != 0) {
		// The held reports go with the summaries.
		forget_held();
		return -1;
	}
	tabs_summary(ps);
	if (replay() != 0)
		return -1;
	lines_summary(ps);
	return 0;
}

// Opens the file once and checks it.  A file that cannot be opened or read
// gets the same message, uncoloured and without header, and no summary
// after the failure.
int check(const char *name, bool tabs, int limit, bool verbose)
{
	int fd;
	do
		fd = open(name, O_RDONLY);
	while (fd < 0 && errno == EINTR);
	int r = -1;
	if (fd >= 0) {
		struct stat st;
		Input in = {fd, false, 0};
		if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
			in.base = lseek(fd, 0, SEEK_CUR);
			in.seekable = in.base >= 0;
			if (!in.seekable)
				in.base = 0;
		}
		r = run_checks(in, tabs, limit, verbose);
		close(fd);
	}
	if (r != 0) {
		outstr("Can't open ");
		outstr(name);
		outstr(" for read.\n");
		return -1;
	}
	return 0;
}

} // namespace

int ruvane(const char *name, int tabs, int limit, int verbose, int color,
           int showfilename)
{
	gColor = color;
	gShowFilename = showfilename;
	gFilenameWasPrinted = 0;
	gName = name;
	if (gScanLines == nullptr)
		gScanLines = line_scanner();

	if (tabs == 0 && limit <= 0)
		return tab_errs + len_errs;
	if (check(name, tabs != 0, limit, verbose != 0) != 0)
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

// One buffer lives for the whole run.  Whole lines are handed on straight
// from it; the tail of a line that a read cut in two moves to the front and
// waits for the next read.  A line that fills the whole buffer is handed on
// piece by piece, so the buffer never grows, whatever the input.
#include "reader.h"

#include "writer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {

const size_t kCap = kReadBuffer;
char *gBuf;    // one spare byte past kCap, for the tail's terminator

// The last line feed in [from, to), or null.  In ordinary text it stands a
// few bytes from the end; in a line longer than the buffer there is none,
// and the whole read has to be searched, so that search must run at the
// speed of the library's memchr, not a byte at a time.
const char *last_lf(const char *from, const char *to)
{
#ifdef __GLIBC__
	return static_cast<const char *>(memrchr(from, '\n', static_cast<size_t>(to - from)));
#else
	const char *near = to - from > 256 ? to - 256 : from;
	for (const char *q = to; q > near;)
		if (*--q == '\n')
			return q;
	const char *last = nullptr;
	for (const char *q = from; q < near; q++) {
		q = static_cast<const char *>(memchr(q, '\n', static_cast<size_t>(near - q)));
		if (q == nullptr)
			break;
		last = q;
	}
	return last;
#endif
}

} // namespace

void out_of_memory()
{
	outstr("Failed to malloc a line buffer.\n");
	outexit(5);
}

int read_lines(const Input &in, const LineSink &sink)
{
	if (gBuf == nullptr) {
		gBuf = static_cast<char *>(malloc(kCap + 1));
		if (gBuf == nullptr)
			out_of_memory();
	}
	size_t len = 0;       // bytes held, none of them a line feed
	uint64_t front = 0;   // where gBuf[0] stands in the input
	bool piece = false;   // a line that outgrew the buffer is open

	for (;;) {
		if (len == kCap) {
			sink.piece(sink.ctx, gBuf, len, front);
			piece = true;
			front += len;
			len = 0;
		}
		ssize_t got = read(in.fd, gBuf + len, kCap - len);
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
		if (piece) {
			char *e = static_cast<char *>(memchr(p, '\n', whole));
			if (e != p)
				sink.piece(sink.ctx, p, static_cast<size_t>(e - p), front);
			piece = false;
			if (sink.piece_end(sink.ctx) != 0)
				return -1;
			p = e + 1;
		}
		// The line feed that ends an open piece may be the last byte read.
		if (p != gBuf + whole)
			sink.block(sink.ctx, p, static_cast<size_t>(gBuf + whole - p));
		len -= whole;
		memmove(gBuf, gBuf + whole, len);
		front += whole;
	}
	if (piece) {
		if (len != 0)
			sink.piece(sink.ctx, gBuf, len, front);
		return sink.piece_end(sink.ctx);
	}
	if (len != 0)
		sink.tail(sink.ctx, gBuf, len);
	return 0;
}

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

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

// The size of the read buffer.  The fuzzer builds with a tiny one, so that
// short inputs reach the paths of lines that outgrow it.
#ifndef RUVANE_READ_BUFFER
#define RUVANE_READ_BUFFER (size_t(1) << 20)
#endif

namespace {

const size_t kCap = RUVANE_READ_BUFFER;
char *gBuf;    // one spare byte past kCap, for the tail's terminator

const char *last_lf(const char *from, const char *to)
{
	while (to > from)
		if (*--to == '\n')
			return to;
	return nullptr;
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

int reread_out(const Input &in, uint64_t at, uint64_t n)
{
	static char chunk[1 << 16];
	uint64_t off = static_cast<uint64_t>(in.base) + at;

	while (n > 0) {
		size_t want = n < sizeof chunk ? static_cast<size_t>(n) : sizeof chunk;
		ssize_t got = pread(in.fd, chunk, want, static_cast<off_t>(off));
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			return -1;
		outbytes(chunk, static_cast<size_t>(got));
		off += static_cast<uint64_t>(got);
		n -= static_cast<uint64_t>(got);
	}
	return 0;
}

#!/usr/bin/env python3
"""Runs a program with its output on a pseudo-terminal and its input a pipe,
and checks that what it has to show shows before the input ends.

usage: live_output.py pelkin|ruvane PROGRAM

pelkin: one row's bytes are written; the title, labels, rule and that row
must show while the input is still open.  Then a few more bytes and the end
of the input; the whole output must equal the dump of the same bytes into a
regular file.

ruvane: with -v, a line with a TAB must be reported while the input is still
open; at the end the output must equal the check of the same bytes as a
regular file.
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time
import tty

WAIT = 20.0  # seconds; only a failing program ever waits this long


def read_until(fd, want, deadline):
    """Reads from fd until `want` has been seen or the deadline passes."""
    got = b""
    while want not in got:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the other side closed
            break
        if not chunk:
            break
        got += chunk
    return got


def run_on_tty(argv, first, rest, shows_early):
    """Starts argv on a pty, writes `first`, checks that `shows_early` shows
    before the input is closed, then writes `rest`, closes the input and
    returns everything the program wrote and its exit status."""
    master, slave = pty.openpty()
    tty.setraw(slave)  # no \n to \r\n translation
    proc = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    proc.stdin.write(first)
    proc.stdin.flush()
    early = read_until(master, shows_early, time.monotonic() + WAIT)
    ok = shows_early in early
    if not ok:
        print("%s: before the input ended, only this showed: %r" % (argv[0], early))
    proc.stdin.write(rest)
    proc.stdin.close()
    out = early
    deadline = time.monotonic() + WAIT
    while True:
        more = read_until(master, b"\0never\0", min(deadline, time.monotonic() + 0.5))
        out += more
        if proc.poll() is not None and not more:
            break
        if time.monotonic() > deadline:
            proc.kill()
            print("%s: did not end after its input ended" % argv[0])
            ok = False
            break
    os.close(master)
    err = proc.stderr.read()
    if err:
        print("%s: wrote to standard error: %r" % (argv[0], err))
        ok = False
    return ok, out, proc.wait()


def from_file(argv, data):
    """The output and status of argv with `data` in a regular file."""
    with tempfile.NamedTemporaryFile() as f:
        f.write(data)
        f.flush()
        r = subprocess.run([a if a != "@" else f.name for a in argv],
                           stdin=open(f.name, "rb"), capture_output=True)
    return r.stdout, r.returncode


def main():
    kind, prog = sys.argv[1], sys.argv[2]
    if kind == "pelkin":
        first, rest = bytes(range(0x30, 0x40)), b"tail!"
        argv = [prog]
        # The first row, offset and bytes: it must show on its own.
        shows_early = (b"000000 30 31 32 33 34 35 36 37  38 39 3A 3B 3C 3D 3E 3F"
                       b"   0123456789:;<=>?\n")
        want, want_status = from_file([prog], first + rest)
    else:
        first, rest = b"\tindented\n", b"x" * 90 + b"\n"
        argv = [prog, "-v", "/dev/stdin"]
        shows_early = b"#  1: (tabs: 1) |\tindented|\n"
        want, want_status = from_file([prog, "-v", "/dev/stdin"], first + rest)
    ok, out, status = run_on_tty(argv, first, rest, shows_early)
    if out != want:
        print("%s: output on the terminal %r differs from the output into a file %r"
              % (kind, out, want))
        ok = False
    if status != want_status:
        print("%s: exit status %d on the terminal, %d into a file" % (kind, status, want_status))
        ok = False
    print("%s: %s" % (kind, "ok" if ok else "FAILED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())

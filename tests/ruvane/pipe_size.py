#!/usr/bin/env python3
"""Where the system lets a pipe grow, ruvane grows the pipe it reads and the
pipe it writes to 1 MiB, so that the processes at their other ends are woken
less often; what goes through them is unchanged.  With --kept, the program
is a build of the POSIX paths alone, which must leave both pipes as they are
and print the same.

usage: pipe_size.py PROGRAM [--kept]

Exits 77 (skipped) where a pipe cannot be made that large.
"""
import fcntl
import os
import subprocess
import sys
import tempfile

MIB = 1 << 20


def main():
    prog = sys.argv[1]
    kept = sys.argv[2:] == ["--kept"]
    if not hasattr(fcntl, "F_SETPIPE_SZ"):
        print("skipped: pipes cannot be resized here")
        return 77
    r, w = os.pipe()
    try:
        grown = fcntl.fcntl(r, fcntl.F_SETPIPE_SZ, MIB) >= MIB
    except OSError:
        grown = False
    os.close(r)
    os.close(w)
    if not grown:
        print("skipped: this system keeps pipes below 1 MiB")
        return 77

    text = b"".join(
        (b"\t" if i % 5 == 0 else b"") + b"x" * (i % 120) + b"\n" for i in range(900)
    )
    with tempfile.NamedTemporaryFile() as f:
        f.write(text)
        f.flush()
        want = subprocess.run([prog, "-a", "-v", f.name], stdout=subprocess.PIPE, timeout=60)

    in_r, in_w = os.pipe()
    out_r, out_w = os.pipe()
    if (fcntl.fcntl(in_r, fcntl.F_GETPIPE_SZ) >= MIB
            or fcntl.fcntl(out_r, fcntl.F_GETPIPE_SZ) >= MIB):
        print("skipped: new pipes here already hold 1 MiB")
        return 77
    child = subprocess.Popen([prog, "-a", "-v", "/dev/stdin"], stdin=in_r, stdout=out_w)
    # The read end of the input stays open here, to ask its size afterwards.
    os.close(out_w)
    os.write(in_w, text)
    os.close(in_w)
    got = b""
    while True:
        piece = os.read(out_r, 65536)
        if not piece:
            break
        got += piece
    status = child.wait(timeout=60)

    fail = 0
    if status != want.returncode or got != want.stdout:
        print(f"through pipes: status {status}, {len(got)} bytes; "
              f"from a file: status {want.returncode}, {len(want.stdout)} bytes")
        fail = 1
    for name, fd in (("input", in_r), ("output", out_r)):
        size = fcntl.fcntl(fd, fcntl.F_GETPIPE_SZ)
        if kept and size >= MIB:
            print(f"the {name} pipe was widened to {size} bytes")
            fail = 1
        if not kept and size < MIB:
            print(f"the {name} pipe holds {size} bytes, not 1 MiB")
            fail = 1
    os.close(in_r)
    os.close(out_r)
    return fail


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Writes the inputs that insncount.sh counts on, the same bytes on every
machine, from fixed seeds rather than from what a machine has installed:

  headers.txt  8 MiB of text laid out as C headers are: comment blocks,
               declarations indented with TABs or spaces, blank lines,
               names of 1 to 30 letters, and about one line in twenty
               longer than 80 bytes;
  random.bin   4 MiB of random bytes.

usage: inputs.py OUT_DIR
"""
import os
import random
import sys


def headers(size, seed):
    rng = random.Random(seed)
    letters = "abcdefghijklmnopqrstuvwxyz"
    # Mostly short names, a few of one letter and a few long ones, as in
    # real headers: the word list made from the text then has words from 1
    # to 30 letters long, which the dictionary walks' fast paths need.
    def length():
        r = rng.random()
        return 1 if r < 0.01 else rng.randint(18, 30) if r < 0.03 else rng.randint(2, 11)
    words = ["".join(rng.choice(letters) for _ in range(length())) for _ in range(4000)]
    names = [w if rng.random() < 0.7 else w.capitalize() for w in words]
    names += ["_".join(rng.sample(words, 2)).upper() for _ in range(500)]
    punct = [";", ",", " {", "}", ");", ")", "", " */", " = 0;"]
    out, n = [], 0
    while n < size:
        r = rng.random()
        if r < 0.10:
            line = ""
        elif r < 0.30:
            line = " * " + " ".join(rng.choice(words) for _ in range(rng.randint(2, 9)))
        else:
            indent = rng.choice(["", "", "\t", "\t\t", "    ", "        "])
            count = rng.randint(1, 7) if rng.random() < 0.95 else rng.randint(12, 24)
            tokens = [rng.choice(names) for _ in range(count)]
            if rng.random() < 0.3:
                tokens.insert(rng.randint(0, len(tokens)), "(")
            line = indent + " ".join(tokens) + rng.choice(punct)
        out.append(line)
        n += len(line) + 1
    text = "\n".join(out) + "\n"
    # Whole lines, up to the size.
    return text[:text.rindex("\n", 0, size) + 1].encode()


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "headers.txt"), "wb") as f:
        f.write(headers(8 << 20, 20261214))
    rng = random.Random(25)
    with open(os.path.join(out, "random.bin"), "wb") as f:
        f.write(rng.randbytes(4 << 20))
    return 0


if __name__ == "__main__":
    sys.exit(main())

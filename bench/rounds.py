#!/usr/bin/env python3
"""The rounds of the benchmarks, as bench/figures.py reads them: the ratios
of their times, a table of them as compare.sh prints it and as
docs/benchmarks.md shows it, and one deliverable's tables merged into one
file with the machine they ran on.

How a figure is made: the commands of a table run side by side in rounds,
one run of each a round. A ratio of one command to another is taken round
by round, the two runs of a round having met the same machine; shown is the
median of those ratios with its quartiles (the middle half of the rounds),
and beside it the lowest and the highest, and in how many rounds the one
was faster. A command's time is the median of its runs.
"""
import json
import os
import re
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ROLES = ("floor", "ours", "peer")
WIDTH = 100  # the code blocks of the page break their lines before this


def fail(message):
    sys.exit("figures.py: " + message)


# ---------------------------------------------------------------- numbers

def median(values):
    return statistics.median(values)


def command(table, label):
    for c in table["commands"]:
        if c["label"] == label:
            return c
    fail("no command %r in table %r" % (label, table.get("id")))


def floor_of(table):
    floors = [c for c in table["commands"] if c["role"] == "floor"]
    if len(floors) > 1:
        fail("table %r has %d floors; one at most" % (table.get("id"), len(floors)))
    return floors[0] if floors else None


def ratio(table, a, b):
    """a's time over b's, round by round: the two ran side by side in each
    round, so that what slowed the machine in a round slowed both. Gives the
    median of the rounds' ratios, their quartiles (the middle half of the
    rounds), the lowest and highest, and in how many rounds a was faster."""
    ta, tb = command(table, a)["times_s"], command(table, b)["times_s"]
    ratios = sorted(x / (y or 1e-9) for x, y in zip(ta, tb))
    q1, q3 = (statistics.quantiles(ratios, n=4, method="inclusive")[::2]
              if len(ratios) > 1 else (ratios[0], ratios[0]))
    return {"median": median(ratios), "q1": q1, "q3": q3, "low": ratios[0],
            "high": ratios[-1], "faster": sum(1 for x, y in zip(ta, tb) if x < y),
            "rounds": len(ratios), "of": a, "to": b}


def fx(value):
    """A ratio as shown: 1.18x, 27.4x, 283x."""
    if value < 10:
        return "%.2fx" % value
    if value < 100:
        return "%.1fx" % value
    return "%.0fx" % value


def fr(r):
    """A ratio with the middle half of the rounds: 1.18x (1.16-1.20)."""
    return "%s (%s-%s)" % (fx(r["median"]), fx(r["q1"])[:-1], fx(r["q3"])[:-1])


def fall(r):
    """The lowest to the highest of the rounds: 0.98-1.35."""
    return "%s-%s" % (fx(r["low"])[:-1], fx(r["high"])[:-1])


def seconds(value):
    return "%.3f" % value if value < 10 else "%.1f" % value


def mb(n):
    return "{:,}".format(int(round(n / 1e6)))


def short_cpu(results):
    """The CPU's name with its family and model where they were read: one
    name can cover processors whose ratios differ by half."""
    m = results["machine"]
    if "family" in m:
        return "%s (CPU family %s, model %s)" % (m["cpu"], m["family"], m["model"])
    return m["cpu"]


def machine_text(results):
    m = results["machine"]
    return "%s, %d cores, %s GiB, %s" % (short_cpu(results), m["cores"], m["memory_gib"],
                                         m["system"])


# ---------------------------------------------------------------- summary

def summary(path):
    table = load(path)
    floor = floor_of(table)
    rows = []
    for c in table["commands"]:
        t = c["times_s"]
        speed = "%.0f" % (table["bytes"] / median(t) / 1e6) if table["bytes"] and median(
            t) > 0 else "-"
        to_floor = "-"
        if floor:
            r = ratio(table, c["label"], floor["label"])
            to_floor = "%s, all %s" % (fr(r), fall(r))
        rows.append((c["label"], c["role"] or "-", seconds(median(t)),
                     "%s-%s" % (seconds(min(t)), seconds(max(t))), speed, to_floor))
    head = ("command", "role", "median s", "fastest-slowest", "MB/s",
            "x %s (middle half, all rounds)" % floor["label"] if floor else "")
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    print("%d rounds, one run of each command a round" % table["rounds"])
    for r in [head] + rows:
        print("  ".join(r[i].ljust(widths[i]) for i in range(len(r))).rstrip())
    pairs = table.get("pairs", [])
    if pairs:
        print()
        print("ratios of the first to the second, round by round: median (middle half), "
              "all rounds; below 1 is faster")
    for p in pairs:
        r = ratio(table, p["of"], p["to"])
        goal = ""
        if p.get("goal") is not None:
            goal = "  goal at most %s: %s" % (
                p["goal"], "met" if r["median"] <= p["goal"] else "MISSED")
        print("  %-30s / %-26s %s, all %s, faster in %d of %d%s" % (
            p["of"], p["to"], fr(r), fall(r), r["faster"], r["rounds"], goal))


# ---------------------------------------------------------------- Markdown

def md_table(head, rows):
    return (["| %s |" % " | ".join(head), "|---" * len(head) + "|"]
            + ["| %s |" % " | ".join(row) for row in rows] + [""])


def command_row(t, c, floor):
    times = c["times_s"]
    speed = "{:,}".format(int(t["bytes"] / median(times) / 1e6)) if t["bytes"] and median(
        times) > 0 else "-"
    row = [cell(c["label"]), c["role"] or "-", seconds(median(times)),
           "%s-%s" % (seconds(min(times)), seconds(max(times))), speed]
    if floor:
        r = ratio(t, c["label"], floor["label"])
        row += ["1", "-"] if c is floor else [fr(r), fall(r)]
    return row


def pair_row(t, p):
    r = ratio(t, p["of"], p["to"])
    goal = "-" if p.get("goal") is None else "%s, %s" % (
        p["goal"], "met" if r["median"] <= p["goal"] else "missed")
    return ["%s / %s" % (cell(p["of"]), cell(p["to"])), fr(r), fall(r),
            "%d of %d" % (r["faster"], r["rounds"]), goal]


def table_section(results, t):
    """One table of a deliverable: what it times, its commands' figures, the
    ratios it names and the commands themselves."""
    floor = floor_of(t)
    out = ["### " + t["title"], "", t["about"], "", "%d rounds on an %s%s; load average %s at "
           "the start, %s at the end." % (t["rounds"], short_cpu(results), ", the table drawn "
           "in the chart above" if t["id"] == results["chart"] else "", *t["load"]), ""]
    out += md_table(["command", "role", "median s", "fastest-slowest s", "MB/s"] + (
        ["x " + cell(floor["label"]), "all rounds"] if floor else []),
        [command_row(t, c, floor) for c in t["commands"]])
    if t.get("pairs"):
        out += md_table(["ratio", "median (middle half)", "all rounds", "faster in",
                         "goal: at most"], [pair_row(t, p) for p in t["pairs"]])
    out += ["<details><summary>The commands</summary>", "", "```sh"]
    for c in t["commands"]:
        out += ["# %s (%s)" % (c["label"], c["role"] or "-")] + md_code(c["command"])
    return out + ["```", "", "</details>", ""]


def md_code(cmd):
    """A command as a shell line of a code block, broken before WIDTH at
    spaces outside quotes, so that the page needs no scrolling."""
    words = re.split(r" (?=(?:[^'\"]|'[^']*'|\"[^\"]*\")*$)", cmd)
    lines = [words[0]]
    for w in words[1:]:
        if len(lines[-1]) + 1 + len(w) > WIDTH - 6:
            lines[-1] += " \\"
            lines.append("    " + w)
        else:
            lines[-1] += " " + w
    return lines


def cell(text):
    """Text for a cell of a Markdown table, where | ends the cell."""
    return text.replace("|", "\\|")


# ---------------------------------------------------------------- merge

def machine():
    cpu = ""
    flags = set()
    ids = {}
    try:
        for line in open("/proc/cpuinfo"):
            key, _, value = line.partition(":")
            if key.strip() == "model name" and not cpu:
                cpu = value.strip()
            if key.strip() in ("cpu family", "model") and key.strip() not in ids:
                ids[key.strip()] = value.strip()
            if key.strip() in ("flags", "Features") and not flags:
                flags = set(value.split())
    except OSError:
        pass
    memory = 0
    try:
        for line in open("/proc/meminfo"):
            if line.startswith("MemTotal:"):
                memory = round(int(line.split()[1]) / 1048576)
    except OSError:
        pass
    isa = [name for flag, name in (("avx2", "AVX2"), ("avx512bw", "AVX-512"),
                                   ("asimd", "NEON")) if flag in flags]
    u = os.uname()
    found = {"cpu": cpu or u.machine, "cores": os.cpu_count(), "memory_gib": memory,
             "system": "%s %s" % (u.sysname, u.release), "vector": isa}
    if len(ids) == 2:
        found.update(family=ids["cpu family"], model=ids["model"])
    return found


def git(*args):
    try:
        return subprocess.run(("git", "-C", ROOT) + args, capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def compiler(build):
    try:
        for line in open(os.path.join(build, "CMakeCache.txt")):
            if line.startswith("CMAKE_CXX_COMPILER:"):
                cxx = line.split("=", 1)[1].strip()
                out = subprocess.run((cxx, "--version"), capture_output=True, text=True)
                return out.stdout.splitlines()[0].strip()
    except (OSError, IndexError):
        pass
    return ""


def merge(argv):
    out, tool, chart, build, tables = None, None, None, None, []
    args = list(argv)
    while args:
        a = args.pop(0)
        if a == "--tool":
            tool = args.pop(0)
        elif a == "--chart":
            chart = args.pop(0)
        elif a == "--build":
            build = args.pop(0)
        elif out is None:
            out = a
        else:
            tables.append(load(a))
    if not (out and tool and chart and tables):
        fail("usage: merge OUT.json --tool NAME --chart ID [--build DIR] TABLE.json...")
    if chart not in [t["id"] for t in tables]:
        fail("no table %r to draw" % chart)
    for t in tables:
        floor_of(t)
        for c in t["commands"]:
            if c["role"] not in ROLES + ("",):
                fail("%r: the role %r is none of %s" % (c["label"], c["role"], ROLES))
            if t["id"] == chart and not c["role"]:
                fail("%r: every command of the chart's table needs a role" % c["label"])
    changed = bool(git("status", "--porcelain", "--untracked-files=no"))
    results = {
        "tool": tool,
        "chart": chart,
        "date": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
        "machine": machine(),
        "compiler": compiler(build) if build else "",
        "commit": git("rev-parse", "--short", "HEAD"),
        "local_changes": changed,
        "note": os.environ.get("BENCH_NOTE", ""),
        "tables": tables,
    }
    write_json(out, results)


def load(path):
    return json.load(open(path, encoding="utf-8"))


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(json.dumps(value, indent=2, ensure_ascii=False) + "\n")

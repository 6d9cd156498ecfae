#!/usr/bin/env python3
"""The benchmarks' figures, from their JSON: every figure shown anywhere
(the table that compare.sh prints, the charts, docs/benchmarks.md and the
README's speed block) is computed here from the times the runs recorded, so
that chart, legend and text cannot disagree.

usage:
  figures.py summary TABLE.json            print one table of compare.sh
  figures.py merge OUT.json --tool NAME --chart ID [--build DIR] TABLE.json...
                                           one deliverable's tables in one file,
                                           with the machine they ran on
  figures.py chart RESULTS.json CHART.svg  draw a chart (gnuplot)
  figures.py page PAGE.md RESULTS.json...  write docs/benchmarks.md
  figures.py readme FILE RESULTS.json...   write the speed block of FILE between
                                           its lines <!-- bench:begin --> and
                                           <!-- bench:end -->
  figures.py block FILE RESULTS.json...    write that block alone to FILE

The numbers, the tables, summary and merge are bench/rounds.py's; the words of
the pages are the templates bench/*.md.in, the chart's script bench/chart.gp.in.
"""
import json
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import types

from rounds import (ROLES, cell, fail, floor_of, fr, fx, load, machine_text, mb, md_table,
                    merge, ratio, short_cpu, summary, table_section)

HERE = os.path.dirname(os.path.abspath(__file__))
BEGIN, END = "<!-- bench:begin -->", "<!-- bench:end -->"


# ---------------------------------------------------------------- chart

def chart_rows(results):
    table = [t for t in results["tables"] if t["id"] == results["chart"]][0]
    floor = floor_of(table)
    if floor is None:
        fail("the chart's table %r has no floor" % table["id"])
    rows = [(c, ratio(table, c["label"], floor["label"])) for c in table["commands"]]
    return table, floor, rows


def axis_end(rows):
    """A linear axis. Where some bars are more than four times the floor,
    the axis ends a little past the slowest run of the others, and the
    longer bars are cut there, their figures written beside them."""
    near = [r["high"] for _, r in rows if r["median"] <= 4] or [1.0]
    end = int(max(near) * 1.08 * 2 + 0.999) / 2  # up to a half
    return end, any(r["median"] > end for _, r in rows)


def gnuplot_text(text):
    """Text for a gnuplot string in double quotes, where \\n starts a line."""
    return text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def write_rows(rows, floor, end, data, whiskers):
    """The data files of chart.gp.in: a row per bar, a row per whisker."""
    with open(data, "w") as f, open(whiskers, "w") as w:
        for y, (c, r) in enumerate(rows):
            over = r["median"] > end
            shown = fr(r) + (", bar cut" if over else "") if c is not floor else "1: the floor"
            f.write("\t".join([
                c["label"], "%.6f" % min(r["median"], end), str(ROLES.index(c["role"])),
                shown, "%.6f" % min(r["high"] if c is not floor else 1, end)]) + "\n")
            # The floor's ratio to itself is 1 in every round, and a cut
            # bar has its figures written out: no whisker for either.
            if c is not floor and not over:
                w.write("%d\t%.6f\t%.6f\t%.6f\t%.6f\t%.6f\n" % (
                    y, r["median"], r["low"], r["high"], r["q1"], r["q3"] - r["q1"]))


def chart(json_path, svg_path):
    results = load(json_path)
    table, floor, rows = chart_rows(results)
    end, cut = axis_end(rows)
    with tempfile.TemporaryDirectory() as work:
        data, whiskers = os.path.join(work, "rows.tsv"), os.path.join(work, "whiskers.tsv")
        write_rows(rows, floor, end, data, whiskers)
        m, height = results["machine"], 250 + 40 * len(rows)
        text = {"svg": svg_path, "title": table["title"], "floor": floor["label"],
                "cpu": m["cpu"], "system": m["system"], "date": results["date"],
                "commit": results["commit"] + (" with local changes"
                                               if results["local_changes"] else "")}
        script = template("chart.gp.in").format(
            data=data, whiskers=whiskers, height=height, cores=m["cores"],
            memory=m["memory_gib"], rounds=table["rounds"], title_y=1 - 24.0 / height,
            caption_y=30.0 / height, key_y=1 - 86.0 / height, xmax=end * 1.6,
            ymax=len(rows) - 0.4, xtics=xtics(end), end=end, cut="" if cut else "#",
            **{k: gnuplot_text(v) for k, v in text.items()})
        subprocess.run(("gnuplot",), input=script, text=True, check=True)
    print("wrote " + svg_path)


def xtics(end):
    step = 0.25 if end <= 2 else 0.5 if end <= 5 else 1 if end <= 10 else 5
    tics, x = [], 0.0
    while x <= end + 1e-9:
        tics.append('"%gx" %g' % (x, x))
        x += step
    return ", ".join(tics)


# ---------------------------------------------------------------- text
# The prose is in bench/*.md.in, each command named there by its label as the
# JSON has it; the code below only computes the figures that fill it in.

def template(name):
    return open(os.path.join(HERE, name), encoding="utf-8").read()


def load_all(paths):
    return {r["tool"]: r for r in map(load, paths)}


def elsewhere():
    return json.load(open(os.path.join(HERE, "elsewhere.json")))


def table_of(results, label_a, label_b):
    for t in results["tables"]:
        labels = [c["label"] for c in t["commands"]]
        if label_a in labels and label_b in labels:
            return t
    fail("%s: no table with %r and %r" % (results["tool"], label_a, label_b))


class Ratio:
    """A ratio as a template shows it: {r} is 1.18x (1.16-1.20), {r.median}
    1.18x, {r.middle} 1.16-1.20 and {r.of} the label of the command timed."""

    def __init__(self, r):
        self.of, self.median = r["of"], fx(r["median"])
        self.middle = "%s-%s" % (fx(r["q1"])[:-1], fx(r["q3"])[:-1])

    def __format__(self, format_spec):
        return "%s (%s)" % (self.median, self.middle)


class Ratios(dict):
    """{ratio[A / B]} in a template: A's time over B's in one table, found by
    the commands' labels when the template asks for it."""

    def __init__(self, table):
        super().__init__()
        self.table = table

    def __missing__(self, key):
        a, _, b = key.partition(" / ")
        return Ratio(ratio(self.table, a, b))


def headlines():
    """bench/headlines.md.in, by deliverable: its title (the heading), its
    chart's alt text and its headline, still with placeholders."""
    parts = re.split(r"(?m)^## (.+)\n", template("headlines.md.in"))[1:]
    return {title.lower(): [title] + body.strip().split("\n\n")
            for title, body in zip(parts[::2], parts[1::2])}


def headline(results, text):
    """The headline with the figures of the chart's table: the ratios it
    names, and the fastest and slowest of "ours" against the floor."""
    t, _, rows = chart_rows(results)
    ours = [r for c, r in rows if c["role"] == "ours"]
    return text.replace("\n", " ").format(
        cpu=short_cpu(results), rounds=t["rounds"], mb=mb(t["bytes"]),
        mib="{:,}".format(t["bytes"] >> 20), ratio=Ratios(t),
        fastest=Ratio(min(ours, key=lambda r: r["median"])),
        slowest=Ratio(max(ours, key=lambda r: r["median"])))


def other_cpu(m):
    return "%s (%d cores)" % (m["cpu"], m["cores"])


def elsewhere_clause(tool):
    """What other CPUs measured for a deliverable, in the words that
    bench/elsewhere.json gives each machine, with its figures filled in."""
    clauses = []
    for m in elsewhere()["machines"]:
        if tool in m.get("says", {}):
            ratios = {"%s / %s" % (f["of"], f["to"]): fx(f["ratio"]) for f in m["figures"]}
            clauses.append("on an %s, %s" % (other_cpu(m), m["says"][tool].format(ratio=ratios)))
    return "; ".join(clauses)


def deliverable(results, title, alt, text):
    """What the templates show of one deliverable, as {tool.field}."""
    return types.SimpleNamespace(
        title=title, alt=alt, headline=headline(results, text),
        elsewhere=elsewhere_clause(results["tool"]), date=results["date"],
        cpu=short_cpu(results), rounds=rounds_text(results["tables"]),
        commit=results["commit"] + (", with local changes" if results["local_changes"] else ""),
        tables="\n".join(line for t in results["tables"]
                         for line in table_section(results, t)) + "\n")


def rounds_text(tables):
    return " or ".join(str(x) for x in sorted(set(t["rounds"] for t in tables)))


def fill(name, all_results, **values):
    """A template filled in and its prose wrapped again around the figures."""
    for tool, (title, alt, text) in headlines().items():
        if tool in all_results:
            values[tool] = deliverable(all_results[tool], title, alt, text)
    try:
        return reflow(template(name).format(**values))
    except (KeyError, AttributeError) as e:
        fail("%s: nothing to fill in %s with" % (name, e))


def reflow(text):
    """Every paragraph and list item wrapped to 80 columns; headings, tables,
    images, HTML and code as they are."""
    blocks = text.split("\n\n")
    for i, b in enumerate(blocks):
        if b.startswith("- "):
            blocks[i] = "\n".join(line for item in b[2:].split("\n- ")
                                  for line in wrap(item, "- "))
        elif not b.startswith(("#", "|", "```", "<", "!", "\n")) and b:
            blocks[i] = "\n".join(wrap(b))
    return "\n\n".join(blocks)


def block(all_results):
    return fill("speed.md.in", all_results).rstrip("\n")


def readme(path, paths):
    text = open(path, encoding="utf-8").read()
    if text.count(BEGIN) != 1 or text.count(END) != 1 or text.index(BEGIN) > text.index(END):
        fail("%s: the lines %s and %s are missing (each once, in that order); "
             "nothing written" % (path, BEGIN, END))
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    write(path, head + BEGIN + "\n" + block(load_all(paths)) + "\n" + END + tail,
          "the speed block of ")


def block_file(path, paths):
    write(path, BEGIN + "\n" + block(load_all(paths)) + "\n" + END + "\n")


def write(path, text, what=""):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote " + what + path)


def wrap(text, indent=""):
    """Lines of at most 80 bytes where the words allow, never broken inside
    a `code span` or a link's [text]."""
    hold = "\x00"
    text = re.sub(r"`[^`]*`|\[[^]]*\]", lambda m: m.group(0).replace(" ", hold),
                  text.replace("\n", " "))
    lines = textwrap.wrap(text, 80, initial_indent=indent,
                          subsequent_indent=" " * len(indent),
                          break_on_hyphens=False, break_long_words=False)
    return [line.replace(hold, " ") for line in lines]


def other_cpus(all_results, cpus, titles):
    """The section on other CPUs: each machine's figures beside ours."""
    out = []
    for m in elsewhere()["machines"]:
        rows = []
        for f in m["figures"]:
            here, diff = "-", "-"
            if f["tool"] in all_results:
                r = ratio(table_of(all_results[f["tool"]], f["of"], f["to"]), f["of"], f["to"])
                here, diff = fr(r), "%.2f" % (f["ratio"] / r["median"])
            rows.append(["%s: `%s` / `%s`" % (titles[f["tool"]], cell(f["of"]), cell(f["to"])),
                         fx(f["ratio"]), here, diff])
        out += ["On an %s, %s: %s" % (other_cpu(m), m["how"], " ".join(m["remark"])), ""]
        out += md_table(["ratio", "there", "here, on an " + cpus, "there / here"], rows)
    return "\n".join(out) + "\n"


def page(path, paths):
    all_results = load_all(paths)
    titles = {tool: h[0] for tool, h in headlines().items()}
    first = all_results[[t for t in titles if t in all_results][0]]
    cpus = " and an ".join(sorted(set(short_cpu(r) for r in all_results.values())))
    vector = first["machine"]["vector"]
    tables = [t for r in all_results.values() for t in r["tables"]]
    text = fill(
        "benchmarks.md.in", all_results, cpus=cpus,
        machine=machine_text(first) + (", with " + " and ".join(vector) if vector else ""),
        compiler=first["compiler"] or "unknown",
        notes="".join("**Note on this run:** %s\n\n" % n
                      for n in sorted(set(r["note"] for r in all_results.values() if r["note"]))),
        elsewhere=other_cpus(all_results, cpus, titles),
        rounds=rounds_text(tables),
        minutes=round(sum(t.get("took_s", 0) for t in tables) / 60.0))
    write(path, text.rstrip("\n") + "\n")


# ---------------------------------------------------------------- main

def main(argv):
    if len(argv) < 2:
        fail(__doc__)
    what, args = argv[1], argv[2:]
    if what == "summary" and len(args) == 1:
        summary(args[0])
    elif what == "merge":
        merge(args)
    elif what == "chart" and len(args) == 2:
        chart(args[0], args[1])
    elif what == "page" and len(args) >= 2:
        page(args[0], args[1:])
    elif what == "readme" and len(args) >= 2:
        readme(args[0], args[1:])
    elif what == "block" and len(args) >= 2:
        block_file(args[0], args[1:])
    else:
        fail("unknown command or wrong arguments; see the top of bench/figures.py")


if __name__ == "__main__":
    main(sys.argv)

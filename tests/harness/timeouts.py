#!/usr/bin/env python3
"""Fails when a test of this build has no time-out of its own.

A test without one runs as long as it likes, and a hung helper of it holds
the whole run; ctest's default bound is far too long to notice.  The list
comes from ctest itself, so tests discovered from the GoogleTest programs
are held to the rule as much as those the build files add.

usage: timeouts.py CTEST BUILD_DIR
"""
import json
import subprocess
import sys


def main():
    ctest, build = sys.argv[1], sys.argv[2]
    shown = subprocess.run([ctest, "--show-only=json-v1"], cwd=build,
                           capture_output=True, text=True, timeout=60, check=True)
    tests = json.loads(shown.stdout)["tests"]
    missing = []
    for test in tests:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        try:
            bound = float(props.get("TIMEOUT", 0))
        except (TypeError, ValueError):
            bound = 0
        if bound <= 0:
            missing.append(test["name"])
    for name in missing:
        print("no time-out:", name)
    if not tests:
        print("ctest listed no tests")
        return 1
    print(f"{len(tests) - len(missing)} of {len(tests)} tests have a time-out")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Counts the instructions of each event and of the parse, for the module and its
reference, under Valgrind (cachegrind, no cache simulation), and writes them as JSON.

usage: icount.py ZORV_ICOUNT OUT.json
Each case runs twice, at two iteration counts; the difference of the two totals over
the difference of the counts is the instructions of one iteration: the start-up, the
module's loading, the check of the C script's commands and the set-up cancel. AckAll's
figure per control is the difference of two control counts (100 and 1,100), per event
and per control, so that the XI request and the reply's copy cancel too.
"""
import json
import re
import subprocess
import sys

EVENTS = ["ButtonPress/16", "ButtonPress/200", "Status/16", "Parent"]
PARSES = [f"{length}/{spacing}" for length in (8, 64, 512, 4096) for spacing in (256, 4)]


def total(binary, case, iterations):
    done = subprocess.run(["valgrind", "--tool=cachegrind", "--cache-sim=no", "--cachegrind-out-file=/dev/null",
                           binary, case, str(iterations)], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{case}: exit code {done.returncode}\n{done.stderr}")
    found = re.search(r"I\s+refs:\s+([\d,]+)", done.stderr)
    if not found:
        raise SystemExit(f"{case}: no instruction count in Valgrind's output\n{done.stderr}")
    return int(found.group(1).replace(",", ""))


def per_iteration(binary, case, low, high):
    return (total(binary, case, high) - total(binary, case, low)) / (high - low)


def main():
    binary, out = sys.argv[1], sys.argv[2]
    counts = {}
    for event in EVENTS:
        for side in ("Event", "CScript"):
            counts[f"BM_{side}_{event}"] = per_iteration(binary, f"{side}/{event}", 2000, 6000)
    for side in ("Event", "CScript"):
        small = per_iteration(binary, f"{side}/AckAll/100", 4, 12)
        large = per_iteration(binary, f"{side}/AckAll/1100", 4, 12)
        counts[f"BM_{side}_AckAll/per control"] = (large - small) / 1000
    for path in PARSES:
        for side in ("Parse", "ParseLimit"):
            counts[f"BM_{side}/{path}"] = per_iteration(binary, f"{side}/{path}", 2000, 6000)
    for name, value in counts.items():
        print(f"{name}: {value:,.0f} instructions")
    with open(out, "w") as handle:
        json.dump({"instructions": counts}, handle, indent=1)


if __name__ == "__main__":
    main()

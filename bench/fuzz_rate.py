#!/usr/bin/env python3
"""The script fuzzer's rate: sequences a second of the programs of zorv_add_script_fuzzer,
each pinned by the caller to one core, in rounds.

  fuzz_rate.py --rounds N --seconds S --out RESULTS.json --doc docs/benchmarks.md \\
               NAME=FUZZER,SANITIZED,PLAIN...

FUZZER is the libFuzzer program of a script; SANITIZED and PLAIN play the same
sequences without libFuzzer (fuzz/sequence_rate_main.cpp), the one with the fuzzer's
sanitizers and coverage, the other without. Each round, for each script in turn:
  - fuzzing: S seconds of fuzzing from an empty corpus, as the test fuzzes (value
    profile, allocations without stacks): libFuzzer's own average_exec_per_sec (none
    for a round whose fuzzing found a failure first, as the planted script's may);
  - sanitized, plain: a fixed corpus (2,000 inputs of 1 to 300 bytes from the seed 34,
    the same for every program and round) in memory, played over and over: the
    sequences a second of the play alone.
The median and quartiles over the rounds go into RESULTS.json and into the table
between the markers of the script fuzzer's rate in the document."""
import argparse
import json
import os
import random
import re
import shutil
import statistics
import subprocess
import tempfile
import time

BEGIN = "<!-- script fuzzer rate: begin -->"
END = "<!-- script fuzzer rate: end -->"
FUZZING_ASAN = "malloc_context_size=0"


def fixed_corpus(folder):
    generator = random.Random(34)
    for number in range(2000):
        size = generator.randint(1, 300)
        with open(os.path.join(folder, "%04d" % number), "wb") as out:
            out.write(bytes(generator.randrange(256) for _ in range(size)))


def played_rate(program, corpus, passes):
    ended = subprocess.run([program, corpus, str(passes)], capture_output=True, text=True, errors="replace",
                           env=dict(os.environ, ASAN_OPTIONS=FUZZING_ASAN))
    found = re.search(r"sequences: \d+ in [0-9.]+ s: (\d+) a second", ended.stdout)
    if ended.returncode != 0 or not found:
        raise SystemExit("%s failed on the fixed corpus:\n%s%s" % (program, ended.stdout, ended.stderr[-2000:]))
    return float(found.group(1))


def fuzzing_rate(program, seconds):
    corpus = tempfile.mkdtemp()
    try:
        ended = subprocess.run([program, "-max_total_time=%d" % seconds, "-print_final_stats=1", "-use_value_profile=1",
                                corpus], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               errors="replace", env=dict(os.environ, ASAN_OPTIONS=FUZZING_ASAN), cwd=corpus)
    finally:
        shutil.rmtree(corpus)
    found = re.search(r"stat::average_exec_per_sec:\s*(\d+)", ended.stderr)
    return float(found.group(1)) if ended.returncode == 0 and found else None


def quartiles(values):
    if not values:
        return None
    if len(values) == 1:
        return [values[0]] * 3
    q = statistics.quantiles(values, n=4, method="inclusive")
    return [q[0], statistics.median(values), q[2]]


def shown(q):
    return "-" if q is None else "%s (%s to %s)" % tuple("{:,.0f}".format(v) for v in (q[1], q[0], q[2]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=11)
    parser.add_argument("--seconds", type=int, default=5)
    parser.add_argument("--out", required=True)
    parser.add_argument("--doc", required=True)
    parser.add_argument("programs", nargs="+")
    arguments = parser.parse_args()
    scripts = []
    for entry in arguments.programs:
        name, programs = entry.split("=", 1)
        scripts.append((name, [os.path.abspath(program) for program in programs.split(",")]))
    kinds = ("fuzzing", "sanitized", "plain")
    runs = {name: {kind: [] for kind in kinds} for name, _ in scripts}
    corpus = tempfile.mkdtemp()
    try:
        fixed_corpus(corpus)
        for _ in range(arguments.rounds):
            for name, (fuzzer, sanitized, plain) in scripts:
                rate = fuzzing_rate(fuzzer, arguments.seconds)
                if rate is not None:
                    runs[name]["fuzzing"].append(rate)
                runs[name]["sanitized"].append(played_rate(sanitized, corpus, 2))
                runs[name]["plain"].append(played_rate(plain, corpus, 10))
    finally:
        shutil.rmtree(corpus)
    results = {name: {kind: {"rounds": values, "quartiles": quartiles(values)} for kind, values in by_kind.items()}
               for name, by_kind in runs.items()}
    with open(arguments.out, "w") as out:
        json.dump(results, out, indent=2)
    lines = [BEGIN, "### The script fuzzer (one core)", "",
             "Sequences a second, the median and (the quartiles) over %d rounds: %d s of fuzzing from an empty "
             "corpus (libFuzzer's average; a round whose fuzzing found its failure first has none), and a fixed "
             "corpus of 2,000 seeded inputs of 1 to 300 bytes played in memory with the fuzzer's sanitizers and "
             "coverage, and without them. Goal: 20,000 a second for the panel script." %
             (arguments.rounds, arguments.seconds), "",
             "| script | fuzzing | fixed corpus, sanitized | fixed corpus, plain |", "|---|---|---|---|"]
    for name, _ in scripts:
        lines.append("| %s | %s |" % (name, " | ".join(shown(results[name][kind]["quartiles"]) for kind in kinds)))
    lines += ["", "Measured on %s." % time.strftime("%Y-%m-%dT%H:%M:%S"), END]
    with open(arguments.doc) as page:
        text = page.read()
    block = "\n".join(lines)
    if BEGIN in text:
        text = text[:text.index(BEGIN)] + block + text[text.index(END) + len(END):]
    else:
        text = text.rstrip("\n") + "\n\n" + block + "\n"
    with open(arguments.doc, "w") as page:
        page.write(text)
    for name, _ in scripts:
        print("%s: %s sequences a second" % (name, ", ".join("%s %s" % (kind, shown(results[name][kind]["quartiles"]))
                                                            for kind in kinds)))


if __name__ == "__main__":
    main()

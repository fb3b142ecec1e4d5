#!/usr/bin/env python3
"""The script fuzzer's rate: sequences a second of libFuzzer programs of
zorv_add_script_fuzzer, each pinned by the caller to one core, in rounds.

  fuzz_rate.py --rounds N --seconds S --out RESULTS.json --doc docs/benchmarks.md NAME=FUZZER,REPLAY...

FUZZER is the libFuzzer program, REPLAY the same sequences without libFuzzer or
sanitizers (fuzz/replay_main.cpp). Each round, for each script in turn:
  - fixed: the fuzzer runs a fixed corpus once (2,000 inputs of 1 to 300 bytes from
    the seed 34, the same for every program and round): inputs over the wall time;
  - plain: the replay program runs the same corpus;
  - fuzzing: S seconds of fuzzing from an empty corpus, as the test fuzzes
    (value profile, allocations without stacks), libFuzzer's own average_exec_per_sec (a program whose fuzzing finds a failure within S seconds,
    as the planted script's does, has no such figure: it is left out).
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


def fixed_corpus(folder):
    generator = random.Random(34)
    for number in range(2000):
        size = generator.randint(1, 300)
        with open(os.path.join(folder, "%04d" % number), "wb") as out:
            out.write(bytes(generator.randrange(256) for _ in range(size)))
    return 2000


def fixed_rate(program, corpus, count, replay=False):
    empty = tempfile.mkdtemp()
    try:
        command = [program, corpus] if replay else [program, "-runs=0", empty, corpus]
        start = time.perf_counter()
        ended = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                               errors="replace", env=dict(os.environ, ASAN_OPTIONS="malloc_context_size=0"))
        elapsed = time.perf_counter() - start
    finally:
        shutil.rmtree(empty)
    if ended.returncode != 0:
        raise SystemExit("%s failed on the fixed corpus:\n%s" % (program, ended.stderr[-2000:]))
    return count / elapsed


def fuzzing_rate(program, seconds):
    corpus = tempfile.mkdtemp()
    try:
        ended = subprocess.run([program, "-max_total_time=%d" % seconds, "-print_final_stats=1", "-use_value_profile=1",
                                corpus],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, errors="replace",
                               env=dict(os.environ, ASAN_OPTIONS="malloc_context_size=0"), cwd=corpus)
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
    programs = []
    for entry in arguments.programs:
        name, both = entry.split("=", 1)
        fuzzer, replay = both.split(",", 1)
        programs.append((name, os.path.abspath(fuzzer), os.path.abspath(replay)))
    corpus = tempfile.mkdtemp()
    try:
        count = fixed_corpus(corpus)
        runs = {name: {"fixed": [], "fuzzing": [], "plain": []} for name, _, _ in programs}
        for _ in range(arguments.rounds):
            for name, program, replay in programs:
                runs[name]["fixed"].append(fixed_rate(program, corpus, count))
                runs[name]["plain"].append(fixed_rate(replay, corpus, count, replay=True))
                rate = fuzzing_rate(program, arguments.seconds)
                if rate is not None:
                    runs[name]["fuzzing"].append(rate)
    finally:
        shutil.rmtree(corpus)
    results = {name: {kind: {"rounds": values, "quartiles": quartiles(values)} for kind, values in kinds.items()}
               for name, kinds in runs.items()}
    with open(arguments.out, "w") as out:
        json.dump(results, out, indent=2)
    lines = [BEGIN, "### The script fuzzer (one core)", "",
             "Sequences a second, the median and (the quartiles) over %d rounds: a fixed corpus of 2,000 seeded "
             "inputs of 1 to 300 bytes run once by the fuzzer (libFuzzer, AddressSanitizer, "
             "UndefinedBehaviorSanitizer, coverage) and by the same sequences without them; and %d s of fuzzing "
             "from an empty corpus (libFuzzer's average; none where the fuzzing found its failure first, as "
             "the planted script's does). Each run includes the program's start and its reading of the "
             "corpus. Goal: 20,000 a second for the panel script." % (arguments.rounds, arguments.seconds), "",
             "| script | fuzzer, fixed corpus | fuzzer, fuzzing | without sanitizers, fixed corpus |",
             "|---|---|---|---|"]
    for name, _, _ in programs:
        lines.append("| %s | %s | %s | %s |" % (name, shown(results[name]["fixed"]["quartiles"]),
                                                shown(results[name]["fuzzing"]["quartiles"]),
                                                shown(results[name]["plain"]["quartiles"])))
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
    for name, _, _ in programs:
        print("%s: fuzzer, fixed corpus %s; fuzzer, fuzzing %s; without sanitizers %s sequences/s"
              % (name, shown(results[name]["fixed"]["quartiles"]), shown(results[name]["fuzzing"]["quartiles"]),
                 shown(results[name]["plain"]["quartiles"])))


if __name__ == "__main__":
    main()

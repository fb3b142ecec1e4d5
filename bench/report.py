#!/usr/bin/env python3
"""Turns the benchmark's JSON output into the benchmark tables of docs/benchmarks.md.

usage: report.py [--instructions ICOUNT.json] RESULTS.json TABLES.md [WINE_RESULTS.json [MSVC_ABI_RESULTS.json]]
With --instructions, the counts of bench/icount.py follow the native tables.
Replaces everything between the bench markers of TABLES.md with tables of the figures,
ratios first, and prints the spread of every ratio: those of the native run, then,
when given, those of the 32-bit Windows build run under Wine (the same benchmarks on
the harness in bench/harness, which writes the same JSON), and those of the events
through the DLL built in the platform compiler's ABI (bench/msvc_abi/event_rounds.cpp,
which counts no allocations). The benchmarks run in rounds
(Google Benchmark's random interleaving: each repetition runs every benchmark once, in
a shuffled order), so the k-th repetition of two benchmarks ran in the same round. A
ratio is taken within each round; the targets show its median and quartiles, and a
target counts as met only when its upper quartile meets it. Times in the per-operation
tables are the medians of the repetitions.
"""
import json
import statistics
import sys

BEGIN = "<!-- benchmark tables: begin -->"
END = "<!-- benchmark tables: end -->"


ROUNDS = {}  # run name -> its time in each round, in round order


def load(path):
    with open(path) as handle:
        data = json.load(handle)
    ROUNDS.clear()
    runs = {}
    for run in data["benchmarks"]:
        name = run.get("run_name", run["name"])
        if run.get("run_type") == "iteration":
            ROUNDS.setdefault(name, []).append(ns(run))
            runs.setdefault(name, run)  # the figures of a single run until the median comes
        elif run.get("aggregate_name") == "median":
            runs[name] = run
    return data["context"], runs


def round_quartiles(ours, other, combine, shown, say):
    """Quartiles (q1, median, q3) of combine(ours, other), taken within each round."""
    a, b = ROUNDS.get(ours["run_name"], []), ROUNDS.get(other["run_name"], [])
    values = [combine(x, y) for x, y in zip(a, b)] or [combine(ns(ours), ns(other))]
    if len(values) < 2:
        return values[0], values[0], values[0]
    q1, median, q3 = statistics.quantiles(values, n=4, method="inclusive")
    print(f"{ours['run_name']} {say} {other['run_name']}: median {shown(median)}, quartiles {shown(q1)} to "
          f"{shown(q3)} over {len(values)} rounds")
    return q1, median, q3


def spread(ours, peer):
    """Quartiles (q1, median, q3) of ours / peer, taken within each round."""
    return round_quartiles(ours, peer, lambda x, y: x / y, lambda v: f"{v:.2f}x", "/")


def difference_spread(ours, base):
    """Quartiles (q1, median, q3) of ours - base in ns, taken within each round."""
    return round_quartiles(ours, base, lambda x, y: x - y, lambda v: f"{v:,.0f} ns", "-")


RECORDER = "BM_Recorder_ButtonPress/16/iterations:200000"


def measured(quartiles):
    q1, median, q3 = quartiles
    return f"{median:.2f}x ({q1:.2f} to {q3:.2f})"


def ns(run):
    factor = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
    return run["real_time"] * factor


def fmt_ns(value):
    return f"{value:,.0f} ns" if value >= 100 else f"{value:.1f} ns"




def tables(context, runs, native):
    """The tables of one run. Allocations are counted in full natively; under Wine the
    module's own operator new is the C++ runtime DLL's and is not seen by the binary."""
    get = runs.get
    lines = []

    lines.append("Targets, as ratios of ours to the peer within each round of the run: the median, then the "
                 "quartiles (below 1.00x: ours is faster). A target is met when its upper quartile meets it.")
    lines.append("")
    lines.append("| target | measured | met |")
    lines.append("|---|---|---|")
    for length in (8, 64, 512, 4096):
        target = 1.5 if length == 8 else 1.2
        for spacing, label in ((256, "few dots"), (4, "many dots")):
            ours, limit = get(f"BM_Parse/{length}/{spacing}"), get(f"BM_ParseLimit/{length}/{spacing}")
            floor = get(f"BM_ParseFloor/{length}/{spacing}")
            if ours and limit:
                quartiles = spread(ours, limit)
                allocs = ours["allocs"]
                ok = quartiles[2] <= target and (abs(allocs - 1) < 1e-9 or not native)
                above = f"; {spread(ours, floor)[1]:.2f}x of the copy alone" if floor else ""
                lines.append(f"| parse {length} bytes, {label}: within {target}x of the same-work limit, one "
                             f"allocation | {measured(quartiles)}, {allocs:g} allocation{above} | "
                             f"{'yes' if ok else 'no'} |")
    ours, peer = get("BM_Ours/RR"), get("BM_Snprintf/RR")
    if ours and peer:
        quartiles = spread(ours, peer)
        ok = quartiles[2] <= 1.0 and (ours["allocs"] == 0 or not native)
        lines.append(f"| range command: no slower than snprintf, no allocation | {measured(quartiles)}, "
                     f"{ours['allocs']:g} allocations | {'yes' if ok else 'no'} |")
    for command in ("PS", "TP", "TG", "XI", "IW", "RR"):
        ours = get(f"BM_Ours/{command}")
        for peer_name, goal in (("StdString", "no slower than std::string"), ("Fmt", "faster than fmt"),
                                ("Ostringstream", "faster than Ostringstream"), ("QString", "faster than QString")):
            peer = get(f"BM_{peer_name}/{command}")
            if ours and peer:
                quartiles = spread(ours, peer)
                ok = quartiles[2] <= 1.0 if peer_name == "StdString" else quartiles[2] < 1.0
                lines.append(f"| {command} builder {goal} | {measured(quartiles)} | {'yes' if ok else 'no'} |")
    for operation in ("Arg1", "Arg9", "Split", "List/10", "List/1000", "Copy/16", "Copy/1024"):
        stem, _, arg = operation.partition("/")
        suffix = f"/{arg}" if arg else ""
        ours = get(f"BM_{stem}_Ours{suffix}")
        for peer_name, goal in (("StdString", "no slower than std::string"), ("QString", "faster than QString")):
            peer = get(f"BM_{stem}_{peer_name}{suffix}")
            if ours and peer:
                quartiles = spread(ours, peer)
                ok = quartiles[2] <= 1.0 if peer_name == "StdString" else quartiles[2] < 1.0
                lines.append(f"| {operation} {goal} | {measured(quartiles)} | {'yes' if ok else 'no'} |")
    for name, label, allocations in (("ButtonPress/16", "button press, 16-character entry text", native),
                                     ("ButtonPress/200", "button press, 200-character entry text", native),
                                     ("Status/16", "status event", False), ("Parent", "parent command", False)):
        ours, reference = get(f"BM_Event_{name}"), get(f"BM_CScript_{name}")
        if ours and reference:
            quartiles = spread(ours, reference)
            ok = quartiles[2] <= 2.0 and (not allocations or ours["allocs"] == 0)
            goal = "at most 2.0x of the hand-written C script" + (", no module allocation" if allocations else "")
            counted = f", {ours['allocs']:g} allocations" if allocations else ""
            lines.append(f"| {label}: {goal} | {measured(quartiles)}{counted} | {'yes' if ok else 'no'} |")
    ours, alone = get(RECORDER), get("BM_Event_ButtonPress/16")
    if ours and alone:
        q1, median, q3 = difference_spread(ours, alone)
        lines.append(f"| button press through the recorder, its scenario and golden trace on the local disk: overhead "
                     f"under 2 µs (the recorder's time less the module's alone, within each round) | {median:,.0f} ns "
                     f"({q1:,.0f} to {q3:,.0f}) | {'yes' if q3 < 2000 else 'no'} |")
    def per_control_spread(stem, n):
        """Quartiles of the time per control at n against that at 100, within each round."""
        small, large = ROUNDS.get(f"{stem}/100", []), ROUNDS.get(f"{stem}/{n}", [])
        ratios = sorted((y / n) / (x / 100) for x, y in zip(small, large))
        if len(ratios) < 2:
            return None
        return statistics.quantiles(ratios, n=4, method="inclusive")

    if all(get(f"BM_Event_AckAll/{n}") for n in (100, 10000, 100000)):
        cells, ok = [], True
        for n in (10000, 100000):
            ours = per_control_spread("BM_Event_AckAll", n)
            plain = per_control_spread("BM_CScript_AckAll", n)
            if not ours:
                continue
            ok = ok and 0.9 <= ours[0] and ours[2] <= 1.1
            reference = f"; C script {measured(plain)}" if plain else ""
            cells.append(f"at {n:,}: {measured(ours)}{reference}")
        per_control = ", ".join(f"{ns(get(f'BM_Event_AckAll/{n}')) / n:.0f} ns" for n in (100, 10000, 100000))
        lines.append(f"| AckAll linear: time per control at 10,000 and 100,000 controls within 10% of that at 100, "
                     f"within each round | {'; '.join(cells)} (medians {per_control} per control at 100, 10,000 "
                     f"and 100,000) | {'yes' if ok and cells else 'no'} |")
    ours, reference = get("BM_Event_AckAll/10000"), get("BM_CScript_AckAll/10000")
    if ours and reference:
        lines.append(f"| AckAll over 10,000 controls against the hand-written C script (no target) | "
                     f"{measured(spread(ours, reference))} | - |")

    if get("BM_Ours/PS"):
        lines.append("")
        lines.append("Command builders, time per command (ours sends it to a host; the peers only build it):")
        lines.append("")
        peers = [p for p in ("StdString", "Ostringstream", "Snprintf", "Fmt", "QString") if get(f"BM_{p}/PS")]
        lines.append("| command | ours | " + " | ".join(peers) + " | ours allocs |")
        lines.append("|---|---|" + "---|" * len(peers) + "---|")
        for command in ("PS", "TP", "TG", "XI", "IW", "RR"):
            ours = get(f"BM_Ours/{command}")
            if not ours:
                continue
            cells = [fmt_ns(ns(get(f"BM_{p}/{command}"))) for p in peers]
            lines.append(f"| {command} | {fmt_ns(ns(ours))} | " + " | ".join(cells) + f" | {ours['allocs']:.0f} |")

    if get("BM_Arg1_Ours"):
        lines.append("")
        lines.append("String operations:")
        lines.append("")
        lines.append("| operation | ours | std::string | QString | ours allocs |")
        lines.append("|---|---|---|---|---|")
        for operation in ("Arg1", "Arg9", "Split", "List/10", "List/1000", "Copy/16", "Copy/1024"):
            stem, _, arg = operation.partition("/")
            suffix = f"/{arg}" if arg else ""
            ours = get(f"BM_{stem}_Ours{suffix}")
            std = get(f"BM_{stem}_StdString{suffix}")
            qt = get(f"BM_{stem}_QString{suffix}")
            if ours:
                lines.append(f"| {operation} | {fmt_ns(ns(ours))} | {fmt_ns(ns(std)) if std else '-'} | "
                             f"{fmt_ns(ns(qt)) if qt else '-'} | {ours['allocs']:.0f} |")

    lines.append("")
    lines.append("Whole events through notify, with the smallest host:")
    lines.append("")
    lines.append("| event | time | module allocations | bytes |")
    lines.append("|---|---|---|---|")
    for name, label in (("BM_Event_ButtonPress/16", "button press, 16 characters (TG answered, then IW)"),
                        ("BM_CScript_ButtonPress/16", "the same, hand-written C script"),
                        ("BM_Event_ButtonPress/200", "button press, 200 characters"),
                        ("BM_CScript_ButtonPress/200", "the same, hand-written C script"),
                        ("BM_Event_Status/16", "status event (TP)"),
                        ("BM_CScript_Status/16", "the same, hand-written C script"),
                        ("BM_Event_Parent", "parent command"),
                        ("BM_CScript_Parent", "the same, hand-written C script"),
                        ("BM_Event_Ignored", "ignored control event"),
                        ("BM_Event_AckAll/1", "AckAll over 1 alarm control"),
                        ("BM_Event_AckAll/100", "AckAll over 100 alarm controls"),
                        ("BM_Event_AckAll/10000", "AckAll over 10,000 alarm controls"),
                        ("BM_CScript_AckAll/10000", "the same, hand-written C script"),
                        ("BM_Event_AckAll/100000", "AckAll over 100,000 alarm controls"),
                        ("BM_CScript_AckAll/100000", "the same, hand-written C script"),
                        (RECORDER,
                         "button press, 16 characters, through the recorder (its scenario and golden trace on the local disk)")):
        run = get(name)
        if run and native:
            lines.append(f"| {label} | {fmt_ns(ns(run))} | {run['allocs']:.0f} | {run['bytes']:.0f} |")
        elif run:
            lines.append(f"| {label} | {fmt_ns(ns(run))} | - | - |")
    lines.append("")
    if native:
        lines.append(f"Measured on {context.get('date', '?')}, {context.get('num_cpus', '?')} CPUs at "
                     f"{context.get('mhz_per_cpu', '?')} MHz, build type Release.")
    else:
        lines.append(f"Measured on {context.get('date', '?')} under Wine, build type Release; module "
                     f"allocations are counted natively and by the tests, not here.")
    return lines


def instruction_table(path):
    """The instruction counts of bench/icount.py: each event against the C script, the
    parse against its limit, with the target of 1.3x for each (the times hold the tighter targets)."""
    with open(path) as handle:
        counts = json.load(handle)["instructions"]
    lines = ["Instructions per operation, natively under Valgrind (cachegrind; each case at two iteration "
             "counts, the difference taken, so that start-up and set-up cancel; AckAll per control as the "
             "difference of 1,100 and 100 controls). The host's own work is in both sides, as in the times.",
             "", "| operation | ours | reference | ratio | target | met |", "|---|---|---|---|---|---|"]
    print("== instructions")
    rows = [(f"BM_Event_{name}", f"BM_CScript_{name}", label, 1.3)
            for name, label in (("ButtonPress/16", "button press, 16 characters"),
                                ("ButtonPress/200", "button press, 200 characters"),
                                ("Status/16", "status event"), ("Parent", "parent command"),
                                ("AckAll/per control", "AckAll, per control"))]
    rows += [(f"BM_Parse/{length}/{spacing}", f"BM_ParseLimit/{length}/{spacing}",
              f"parse {length} bytes, {'few' if spacing == 256 else 'many'} dots (reference: the limit)", 1.3)
             for length in (8, 64, 512, 4096) for spacing in (256, 4)]
    for ours, reference, label, target in rows:
        if ours not in counts or reference not in counts:
            continue
        ratio = counts[ours] / counts[reference]
        print(f"{ours} / {reference}: {ratio:.2f}x ({counts[ours]:,.0f} / {counts[reference]:,.0f})")
        lines.append(f"| {label} | {counts[ours]:,.0f} | {counts[reference]:,.0f} | {ratio:.2f}x | {target}x | "
                     f"{'yes' if ratio <= target else 'no'} |")
    return lines


def main():
    instructions = None
    if len(sys.argv) > 2 and sys.argv[1] == "--instructions":
        instructions = sys.argv[2]
        del sys.argv[1:3]
    print("== native")
    lines = ["### Linux x86_64 (Google Benchmark)", ""] + tables(*load(sys.argv[1]), native=True)
    if instructions:
        lines += ["", "### Instructions (Linux x86_64, Valgrind)", ""] + instruction_table(instructions)
    if len(sys.argv) > 3:
        print("== 32-bit Windows under Wine")
        lines += ["", "### The 32-bit Windows build under Wine (MinGW-w64, SSE2; the same benchmarks on the "
                  "harness)", ""] + tables(*load(sys.argv[3]), native=False)
    if len(sys.argv) > 4:
        print("== the platform compiler's ABI under Wine")
        lines += ["", "### The DLL in the platform compiler's ABI under Wine (clang, lld-link; the events only)",
                  ""] + tables(*load(sys.argv[4]), native=False)

    with open(sys.argv[2]) as handle:
        readme = handle.read()
    start, end = readme.index(BEGIN) + len(BEGIN), readme.index(END)
    readme = readme[:start] + "\n" + "\n".join(lines) + "\n" + readme[end:]
    with open(sys.argv[2], "w") as handle:
        handle.write(readme)


if __name__ == "__main__":
    main()

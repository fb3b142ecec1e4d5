#!/usr/bin/env bash
# The benchmark command: installs Google Benchmark and the peers (fmt, Qt) and the
# MinGW-w64 cross compiler with Wine, builds the optimised benchmark binary for Linux
# and for 32-bit Windows, and runs each on one core in 15 rounds, each running every
# benchmark once in a shuffled order (random interleaving), so that ours and its peer
# meet the same conditions in every round: the native binary on Google Benchmark, the
# Windows one (with the shipped 32-bit DLLs beside it) under Wine on the small harness
# that stands in for Google Benchmark there; and the events through the DLL built in
# the platform compiler's ABI (preset bench-msvc-abi), against the C script built in
# that ABI, in the same rounds. It prints the spread of each ratio over the
# rounds and writes the figures into the benchmark tables of docs/benchmarks.md (ratios as median and
# quartiles; a target is met when its upper quartile meets it). The raw JSON, every
# round included, stays in build/bench/, build/bench-mingw-i686/ and build/bench-msvc-abi/.
# Then it counts the instructions of each event and of the parse natively under Valgrind
# (bench/icount.py: each case at two iteration counts, the difference taken, so that the
# harness cancels), for the module and its C reference, into build/bench/icount.json and
# a table beside the time tables. Last, the script fuzzer's sequences a second, for the
# panel script and the planted one, in 11 rounds (bench/fuzz_rate.py), into its own
# table of docs/benchmarks.md; and zorv-host serve over loopback, natively and
# zorv-host.exe under Wine (scripts/bench-serve.sh), into its tables there.
# Arguments (a --benchmark_filter, say) go to the two benchmark binaries. On a machine
# that cannot run 32-bit programs the Windows rounds are built but not run: it says
# why, and the tables hold the native figures alone.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native bench cross checks
cmake --preset bench >/dev/null
cmake --build --preset bench
cmake --preset bench-mingw-i686 >/dev/null
cmake --build --preset bench-mingw-i686
cmake --preset bench-msvc-abi >/dev/null
cmake --build --preset bench-msvc-abi
# One core for the whole run: moving between cores makes the figures jump.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(( $(nproc) - 1 ))")
rounds=(--benchmark_repetitions=15 --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1
        --benchmark_display_aggregates_only=true)
"${pin[@]}" build/bench/bin/zorv_bench "${rounds[@]}" \
  --benchmark_out=build/bench/results.json --benchmark_out_format=json "$@"
windows_results=()
if reason=$(build/bench-mingw-i686/wine-run.sh --probe); then
  (cd build/bench-mingw-i686/bin && "${pin[@]}" ../wine-run.sh ./zorv_bench.exe "${rounds[@]}" \
    --benchmark_out=../results.json --benchmark_out_format=json "$@")
  (cd build/bench-msvc-abi/bin && "${pin[@]}" ../wine-run.sh ./zorv_event_rounds.exe && mv event_rounds.json ../results.json)
  windows_results=(build/bench-mingw-i686/results.json build/bench-msvc-abi/results.json)
else
  echo "the 32-bit rounds (mingw-i686 and msvc-abi, under Wine) are not run: this machine cannot run 32-bit programs: $reason"
fi
# Instructions, the figure no noise moves: each event and the parse under Valgrind, natively.
instructions=()
if command -v valgrind >/dev/null; then
  python3 bench/icount.py build/bench/bin/zorv_icount build/bench/icount.json
  instructions=(--instructions build/bench/icount.json)
else
  echo "valgrind not found: the instruction table is left out (scripts/install-deps.sh tests installs it)"
fi
python3 bench/report.py "${instructions[@]}" build/bench/results.json docs/benchmarks.md "${windows_results[@]}"
# The script fuzzer's rate (bench/fuzz_rate.py) for the panel script and the planted
# one: its libFuzzer programs and the sequences played with their sanitizers (fuzz
# preset, clang) and plain (native preset).
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target panel_script_sequences planted_script_sequences \
  panel_script_sequence_rate planted_script_sequence_rate
cmake --preset native >/dev/null
cmake --build --preset native --target panel_script_sequence_rate planted_script_sequence_rate
"${pin[@]}" python3 bench/fuzz_rate.py --rounds 11 --seconds 5 --out build/fuzz/fuzz_rate.json --doc docs/benchmarks.md \
  "panel script=build/fuzz/bin/panel_script_sequences,build/fuzz/bin/panel_script_sequence_rate,build/native/bin/panel_script_sequence_rate" \
  "planted script=build/fuzz/bin/planted_script_sequences,build/fuzz/bin/planted_script_sequence_rate,build/native/bin/planted_script_sequence_rate"
echo "docs/benchmarks.md: benchmark tables updated from the results.json of build/bench, build/bench-mingw-i686 and build/bench-msvc-abi, and the script fuzzer's from build/fuzz/fuzz_rate.json"
# zorv-host serve over loopback, natively and under Wine: its tables between the serve
# markers of docs/benchmarks.md.
scripts/bench-serve.sh 15

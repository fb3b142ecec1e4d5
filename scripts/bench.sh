#!/usr/bin/env bash
# The benchmark command: installs Google Benchmark and the peers (fmt, Qt), builds the
# optimised benchmark binary and runs it on one core in 15 rounds, each running every
# benchmark once in a shuffled order (random interleaving), so that ours and its peer
# meet the same conditions in every round. It prints the spread of each ratio over the
# rounds and writes the figures into README.md's benchmark tables (ratios as median and
# quartiles; a target is met when its upper quartile meets it). The raw JSON, every
# round included, stays in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# One core for the whole run: moving between cores makes the figures jump.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(( $(nproc) - 1 ))")
"${pin[@]}" build/bench/bin/zorv_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
  --benchmark_min_time=0.05 --benchmark_display_aggregates_only=true \
  --benchmark_out=build/bench/results.json --benchmark_out_format=json "$@"
python3 bench/report.py build/bench/results.json README.md
echo "README.md: benchmark tables updated from build/bench/results.json"

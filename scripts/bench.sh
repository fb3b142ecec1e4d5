#!/usr/bin/env bash
# The benchmark command: installs Google Benchmark and the peers (fmt, Qt), builds the
# optimised benchmark binary, runs it (five repetitions on one core, medians) and writes the
# figures into README.md's benchmark tables. The raw JSON stays in build/bench/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native bench
cmake --preset bench >/dev/null
cmake --build --preset bench
# One core for the whole run: moving between cores makes the figures jump.
pin=()
command -v taskset >/dev/null && pin=(taskset -c "$(( $(nproc) - 1 ))")
"${pin[@]}" build/bench/bin/zorv_bench --benchmark_repetitions=5 --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out=build/bench/results.json --benchmark_out_format=json "$@"
python3 bench/report.py build/bench/results.json README.md
echo "README.md: benchmark tables updated from build/bench/results.json"

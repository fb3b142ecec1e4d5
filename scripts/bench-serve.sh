#!/usr/bin/env bash
# zorv-host serve over loopback, measured by bench/serve/serve_load.cpp (the native
# zorv_serve_load): the native zorv-host serving panel_script, then zorv-host.exe of the
# mingw-i686 build serving panel_script.dll under Wine, started through that build's
# wine-run.sh and measured by the same native client. (The benchmark presets build the
# product alone, without zorv-host.) Both tables go between the serve markers of
# docs/benchmarks.md; on a machine that cannot run 32-bit programs the Wine table is a
# line saying why. The rounds stay in build/bench/serve.json and serve-wine.json.
# scripts/bench.sh ends with this; it runs alone too.
#   scripts/bench-serve.sh [ROUNDS]   (15 by default)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-15}
mkdir -p build/bench
cmake --preset native >/dev/null
cmake --build --preset native --target zorv-host panel_script zorv_serve_load
build/native/bin/zorv_serve_load build/native/bin/zorv-host build/native/bin/panel_script.so \
  build/bench/serve.json "$rounds" >build/bench/serve.md
cmake --preset mingw-i686 >/dev/null
cmake --build --preset mingw-i686 --target zorv-host panel_script
if reason=$(build/mingw-i686/wine-run.sh --probe); then
  (cd build/mingw-i686/bin &&
   ../../native/bin/zorv_serve_load --through ../wine-run.sh --title "zorv-host.exe serve under Wine, over loopback" \
     zorv-host.exe panel_script.dll ../../bench/serve-wine.json "$rounds") >build/bench/serve-wine.md
else
  echo "zorv-host.exe serve under Wine is not measured: this machine cannot run 32-bit programs: $reason" \
    | tee build/bench/serve-wine.md
fi
python3 - build/bench/serve.md build/bench/serve-wine.md docs/benchmarks.md <<'REPLACE'
import sys
native, wine, doc = open(sys.argv[1]).read().strip(), open(sys.argv[2]).read().strip(), sys.argv[3]
text = open(doc).read()
begin, end = "<!-- serve figures: begin -->", "<!-- serve figures: end -->"
head, rest = text.split(begin, 1)
open(doc, "w").write(head + begin + "\n" + native + "\n\n" + wine + "\n" + end + rest.split(end, 1)[1])
REPLACE
echo "docs/benchmarks.md: serve's tables updated from build/bench/serve.json and serve-wine.json"

#!/usr/bin/env bash
# The test command: installs what a fresh machine lacks, then builds and runs every
# suite: native (then again under Valgrind's memcheck, and zorv-host serve's page in
# headless Chromium), asan (AddressSanitizer and UndefinedBehaviorSanitizer), fuzz
# (each libFuzzer target for a bounded time), mingw-i686 (real 32-bit PE files, run
# under Wine, and serve's page from zorv-host.exe under Wine in the browser) and
# msvc-abi (the same DLLs in the platform compiler's ABI, driven by hosts of that ABI
# under Wine); then consumers, the SDK as an author outside the tree
# meets it (scripts/test-consumers.sh). Repeated runs rebuild only what changed. Pass
# names to run only those, e.g. scripts/test-all.sh native.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native asan fuzz mingw-i686 msvc-abi consumers)

for preset in "${presets[@]}"; do
  if [ "$preset" = consumers ]; then
    scripts/test-consumers.sh
    continue
  fi
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if [ "$preset" = mingw-i686 ] || [ "$preset" = msvc-abi ]; then
    # Make the build's Wine prefix and start its server before tests run under Wine.
    "build/$preset/wine-run.sh" cmd /c exit >/dev/null
  fi
  echo "=== $preset: test"
  ctest --preset "$preset"
  if [ "$preset" = mingw-i686 ]; then
    echo "=== mingw-i686: zorv-host.exe serve under Wine, its page in the Linux browser"
    scripts/test-browser.sh --wine build/mingw-i686
  fi
  if [ "$preset" = native ]; then
    echo "=== native: memcheck"
    scripts/memcheck.sh
    echo "=== native: zorv-host serve's page in a browser"
    scripts/test-browser.sh
  fi
done
echo "=== all suites passed: ${presets[*]}"

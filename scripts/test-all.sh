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
# On a machine that cannot run 32-bit programs, the Windows builds still configure and
# build, their tests that read the built files run, and CTest reports each test that
# would start a program under Wine as skipped (cmake/wine-run.sh.in); the last line
# names what did not run and why, and the command passes.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# Tests at once: twice the machine's cores unless set (many wait on Wine or a server).
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(( $(nproc) * 2 ))}

presets=("$@")
[ ${#presets[@]} -eq 0 ] && presets=(native asan fuzz mingw-i686 msvc-abi consumers)

not_run=()  # what this machine could not run, for want of 32-bit programs
wine_reason=
for preset in "${presets[@]}"; do
  if [ "$preset" = consumers ]; then
    scripts/test-consumers.sh
    # Its list: why (empty when everything ran), then what did not run.
    { read -r reason; [ -z "$reason" ] || wine_reason=$reason; while read -r what; do not_run+=("$what"); done; } \
      <build/consumers/not-run.txt
    continue
  fi
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  windows_runs=yes
  if [ "$preset" = mingw-i686 ] || [ "$preset" = msvc-abi ]; then
    # Whether Wine runs here (making the build's Wine prefix), asked before the tests.
    if ! reason=$("build/$preset/wine-run.sh" --probe); then
      windows_runs=
      echo "=== $preset: this machine cannot run 32-bit programs: $reason; CTest skips the tests under Wine"
      wine_reason=$reason
      not_run+=("$preset's tests under Wine")
    fi
  fi
  echo "=== $preset: test"
  ctest --preset "$preset"
  if [ "$preset" = mingw-i686 ] && [ -n "$windows_runs" ]; then
    echo "=== mingw-i686: zorv-host.exe serve under Wine, its page in the Linux browser"
    scripts/test-browser.sh --wine build/mingw-i686
  elif [ "$preset" = mingw-i686 ]; then
    not_run+=("zorv-host.exe serve's page in the browser")
  fi
  if [ "$preset" = native ]; then
    echo "=== native: memcheck"
    scripts/memcheck.sh
    echo "=== native: zorv-host serve's page in a browser"
    scripts/test-browser.sh
  fi
done
if [ ${#not_run[@]} -eq 0 ]; then
  echo "=== all suites passed: ${presets[*]}"
else
  what=$(printf '%s, ' "${not_run[@]}")
  echo "=== all suites passed: ${presets[*]}; not run, as this machine cannot run 32-bit programs ($wine_reason): ${what%, }"
fi

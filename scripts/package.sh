#!/usr/bin/env bash
# The packaging command: builds the native and mingw-i686 presets and makes the SDK
# archives with CPack, a tar.gz for Linux and a zip for 32-bit Windows, then prints
# their paths, one a line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh native cross
for preset in native mingw-i686; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" >/dev/null
  output=$(cd "build/$preset" && cpack --config CPackConfig.cmake)
  archive=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$output")
  if [ -z "$archive" ] || [ ! -f "$archive" ]; then
    echo "package: cpack made no archive for $preset:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "$archive"
done

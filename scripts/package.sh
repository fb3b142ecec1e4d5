#!/usr/bin/env bash
# The packaging command: builds the three SDKs alone (scripts/sdk.sh) and makes their
# archives with CPack, then prints their paths, one a line:
#   ZorvScript-VERSION-win32-msvc.zip     32-bit Windows, the platform compiler's ABI:
#                                         for the real host
#   ZorvScript-VERSION-win32-mingw.zip    32-bit Windows, GCC: for hosts built with GCC
#   ZorvScript-VERSION-Linux-x86_64.tar.gz  Linux: for the desk
set -euo pipefail
cd "$(dirname "$0")/.."
for target in msvc-abi mingw-i686 native; do
  scripts/sdk.sh "$target" >/dev/null
  output=$(cd "build/sdk-$target" && cpack --config CPackConfig.cmake)
  archive=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$output")
  if [ -z "$archive" ] || [ ! -f "$archive" ]; then
    echo "package: cpack made no archive for $target:" >&2
    echo "$output" >&2
    exit 1
  fi
  echo "$archive"
done

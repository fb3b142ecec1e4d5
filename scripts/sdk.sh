#!/usr/bin/env bash
# Builds the SDK alone (no test suites) for one target and installs it:
#   scripts/sdk.sh msvc-abi   [--prefix DIR]  32-bit Windows, the platform compiler's ABI:
#                                             for the real host (builds the mingw-i686
#                                             SDK first, whose zorv-host.exe it ships)
#   scripts/sdk.sh mingw-i686 [--prefix DIR]  32-bit Windows, GCC: for hosts built with GCC
#   scripts/sdk.sh native     [--prefix DIR]  Linux: for the desk
# The build is build/sdk-TARGET (presets sdk-TARGET); the default prefix is
# build/sdk-TARGET/prefix. Prints the prefix as its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: scripts/sdk.sh msvc-abi|mingw-i686|native [--prefix DIR]" >&2; exit 2; }
[ $# -ge 1 ] || usage
target=$1
shift
prefix=
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift 2 ;;
    *) usage ;;
  esac
done
case "$target" in
  native) scripts/install-deps.sh native ;;
  mingw-i686 | msvc-abi) scripts/install-deps.sh native cross ;;
  *) usage ;;
esac
[ -n "$prefix" ] || prefix=$PWD/build/sdk-$target/prefix
# The prefix as an absolute path, so that it means the same after any cd.
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)

# What the build says goes to stderr: stdout is the prefix alone.
build() {
  cmake --preset "sdk-$1" >&2
  cmake --build --preset "sdk-$1" >&2
}
if [ "$target" = msvc-abi ]; then
  build mingw-i686
fi
build "$target"
cmake --install "build/sdk-$target" --prefix "$prefix" >&2
echo "$prefix"

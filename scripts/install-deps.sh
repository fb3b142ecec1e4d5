#!/usr/bin/env bash
# Installs what the build and the test suites need and a fresh Debian machine lacks:
# the MinGW-w64 i686 cross compiler (posix threads variant), 32-bit Wine, clang's
# runtime libraries for the fuzz targets, and the header-only libraries of zorv-host.
# Extra package groups: pass "bench" to add the benchmark peers (fmt, Qt).
# Repeated runs install nothing when everything is present.
set -euo pipefail

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386
  clang-14 libclang-rt-14-dev
  libcli11-dev nlohmann-json3-dev
  googletest cmake ninja-build valgrind
)
for group in "$@"; do
  case "$group" in
    bench) packages+=(libbenchmark-dev libfmt-dev qtbase5-dev) ;;
    *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for pkg in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install-deps: run this script as root, or install them with:" >&2
  echo "  dpkg --add-architecture i386 && apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs what a fresh Debian machine lacks, by group:
#   native  the native build: CMake, Ninja, GoogleTest's source, CLI11, nlohmann-json,
#           Boost's headers (Beast and Asio, for serve; the cross builds use them too) and
#           cpp-httplib (serve's tests' client)
#   cross   the 32-bit Windows builds: MinGW-w64 i686 (posix threads variant), 32-bit
#           Wine, and for the MSVC ABI clang and clang-cl, lld-link, llvm-rc, libc++'s
#           headers and Wine's C runtime and Windows headers and import libraries
#   checks  clang's runtime libraries (sanitizers, libFuzzer), llvm-symbolizer (the file
#           and line in a sanitizer's report) and Valgrind
#   browser Chromium and Node.js with npm, for the test of zorv-host serve's page
#   bench   Google Benchmark and the benchmark peers (fmt, Qt)
# Without arguments: native, cross, checks and browser. Repeated runs install nothing when
# everything is present.
set -euo pipefail

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(native cross checks browser)
packages=()
for group in "${groups[@]}"; do
  case "$group" in
    native) packages+=(cmake ninja-build g++ googletest libcli11-dev nlohmann-json3-dev libcpp-httplib-dev libboost-dev
                       pkg-config) ;;
    cross) packages+=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
                      mingw-w64-i686-dev wine wine32:i386 clang-14 clang-tools-14 lld-14 llvm-14
                      libc++-14-dev libwine-dev:i386) ;;
    checks) packages+=(clang-14 libclang-rt-14-dev llvm-14 valgrind) ;;
    browser)
      packages+=(chromium)
      # A Node.js from elsewhere (with its own npm) serves as well as Debian's.
      command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm) ;;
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

if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"

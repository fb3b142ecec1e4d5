#!/usr/bin/env bash
# The SDK as an author outside this tree meets it, each step with the example script
# examples/alarm_panel (built, then its CTest tests: export, zorv-host check, golden
# traces; the Windows ones under Wine):
#   installed   cmake --install of the native and of the mingw-i686 build into a prefix
#   subproject  beside this repository added with add_subdirectory
#   archive     the SDK archives of scripts/package.sh unpacked into empty folders
# and, last, the script of README's "Write your own script", built and played by its
# own commands against the installed native SDK, then built for Windows and checked
# under Wine against the installed Windows SDK.
# Everything happens under build/consumers, made anew on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/consumers
rm -rf "$work"
mkdir -p "$work"

archives=$(scripts/package.sh)

# example NAME [CONFIGURE ARGUMENTS...]: configures, builds and tests the example.
example() {
  local name=$1
  shift
  echo "=== consumers: $name"
  cmake -S examples/alarm_panel -B "$work/$name" -G Ninja "$@" >"$work/$name.configure.log" ||
    { cat "$work/$name.configure.log"; return 1; }
  cmake --build "$work/$name"
  ctest --test-dir "$work/$name" --output-on-failure
}
windows_toolchain() { echo "-DCMAKE_TOOLCHAIN_FILE=$1/lib/cmake/ZorvScript/toolchain-mingw-i686.cmake"; }

cmake --install build/native --prefix "$work/prefix-native" >/dev/null
example installed-native -DCMAKE_PREFIX_PATH="$work/prefix-native"

cmake --install build/mingw-i686 --prefix "$work/prefix-windows" >/dev/null
example installed-windows "$(windows_toolchain "$work/prefix-windows")" -DCMAKE_PREFIX_PATH="$work/prefix-windows"

echo "=== consumers: subproject"
cmake -S tests/sdk/subproject -B "$work/subproject" -G Ninja >"$work/subproject.configure.log" ||
  { cat "$work/subproject.configure.log"; exit 1; }
cmake --build "$work/subproject"
ctest --test-dir "$work/subproject" --output-on-failure -R '^alarm_panel\.'

for archive in $archives; do
  case "$archive" in
    *.zip) kind=windows ;;
    *.tar.gz) kind=native ;;
    *) echo "test-consumers: unknown archive $archive" >&2; exit 1 ;;
  esac
  unpacked=$work/unpacked-$kind
  mkdir "$unpacked"
  (cd "$unpacked" && cmake -E tar xf "$archive")
  sdk=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
  if [ "$kind" = windows ]; then
    example "archive-$kind" "$(windows_toolchain "$sdk")" -DCMAKE_PREFIX_PATH="$sdk"
  else
    example "archive-$kind" -DCMAKE_PREFIX_PATH="$sdk"
  fi
done
echo "=== consumers: the README's own script"
readme=$work/readme-script
mkdir -p "$readme"
# The section's code blocks, in order: the install command, CMakeLists.txt, the script,
# the build-and-play commands.
awk '/^## Write your own script/ { on = 1; next } /^## / { on = 0 }
     on && /^```/ { if (inside) { inside = 0; n++ } else inside = 1; next }
     on && inside { print > (dir "/block" n) }' n=0 dir="$readme" README.md
mv "$readme/block1" "$readme/CMakeLists.txt"
mv "$readme/block2" "$readme/my_panel.cpp"
played=$(cd "$readme" && sed "s|~/zorv|$work/prefix-native|g" block3 | bash -e)
echo "$played"
grep -qx "\-> IW 6 'hi' 1 0" <<<"$played" || { echo "test-consumers: the README's script did not write to device 6"; exit 1; }
cmake -S "$readme" -B "$readme/build-windows" -G Ninja "$(windows_toolchain "$work/prefix-windows")" \
  -DCMAKE_PREFIX_PATH="$work/prefix-windows" >/dev/null
cmake --build "$readme/build-windows"
(cd "$readme/build-windows" && ./wine-run.sh "$work/prefix-windows/bin/zorv-host.exe" check my_panel.dll)
echo "=== consumers: all passed"

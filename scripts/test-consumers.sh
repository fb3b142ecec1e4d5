#!/usr/bin/env bash
# The SDK as an author outside this tree meets it, for each of its three targets
# (msvc: 32-bit Windows in the platform compiler's ABI, for the real host; mingw:
# 32-bit Windows with GCC; native: Linux), in named sections:
#   installed   examples/alarm_panel against the SDKs of scripts/sdk.sh installed into
#               prefixes (the msvc SDK with each of its toolchains, clang and clang-cl):
#               its CTest tests (export, zorv-host check, golden traces, its unit tests
#               on zorv::test_host where the SDK has it; the Windows ones under Wine),
#               then again against the strict string library, and for Windows the
#               module's image
#   subproject  the same beside this repository, added with add_subdirectory
#   archive     the same against the archives of scripts/package.sh, unpacked into
#               empty folders
#   unit-tests  the example's unit tests fail, naming the command, when the script's
#               press sends a wrong one (its count label renamed), natively and under
#               Wine; the msvc SDK, which has no test host, says so when a target
#               links zorv::test_host or when the component is asked for
#   std         scripts using the C++ standard library, whose escaping
#               std::runtime_error zorv-host check names
#   faulty      scripts with an author's faults (a throwing, crashing or looping handler,
#               a kept reply, swapped arguments, a range that does not fit, a 10 MiB text),
#               each named by its tests, and the golden-trace workflow from a missing
#               trace to a passing test
#   mismatch    an SDK asked for by a compiler of another ABI is refused, by name, and
#               each Windows SDK's zorv-host refuses a module of the other ABI
#   new         zorv-host new writes a script into an empty folder, finding the SDKs (its
#               own, README's folders, ZORV_SDK); the script builds and passes its first
#               tests with each installed SDK through its own presets; a preset whose
#               SDK is nowhere says what to set; each Windows SDK's zorv-host.exe writes
#               the same files under Wine
#   readme      the script of README's "Write your own script", built and played by
#               README's own commands (its blocks marked <!-- readme: NAME -->): for the
#               real host, for the desk and for hosts built with GCC
#   oldest      README's script in a project whose cmake_minimum_required is 3.5, with
#               every SDK and toolchain
#   fuzz        tests/sdk/script_fuzzer with clang against the native SDK: its fuzzer (one
#               zorv_add_script_fuzzer line) finds the planted crash that zorv-host
#               check's random stream misses, and its scenario replays to the crash under
#               zorv-host run, as a kept reply's finding replays to its problem; with GCC
#               that line stops the configure, naming both compilers (this section needs
#               the native SDK alone)
#   scripts/test-consumers.sh [SECTION...]   (all of them, in this order, when none is named)
# Everything happens under build/consumers: made anew for a whole run; a section run
# alone makes its own folders anew and builds the SDKs it needs first.
# On a machine that cannot run 32-bit programs, the Windows consumers are configured
# and built and their images checked all the same; their tests under Wine are skipped
# by CTest, and each step that needs a Windows program says that it did not run. The
# last line names them; build/consumers/not-run.txt holds why (its first line, empty
# when everything ran) and what, a line each.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
work=$root/build/consumers
all_sections=(installed subproject archive unit-tests std faulty mismatch new readme oldest fuzz)
sections=("$@")
if [ ${#sections[@]} -eq 0 ]; then
  sections=("${all_sections[@]}")
  rm -rf "$work"
fi
for section in "${sections[@]}"; do
  [[ " ${all_sections[*]} " == *" $section "* ]] ||
    { echo "test-consumers: no section is named '$section'; the sections are ${all_sections[*]}" >&2; exit 2; }
done
mkdir -p "$work"

sdk_targets=(native)
for section in "${sections[@]}"; do
  [ "$section" = fuzz ] || sdk_targets=(msvc-abi mingw-i686 native)
done
for target in "${sdk_targets[@]}"; do
  scripts/sdk.sh "$target" --prefix "$work/prefix-$target" >/dev/null 2>&1
done

not_run=()
wine_reason=
# windows_runs BUILD WHAT: whether the Windows programs of the build folder BUILD run on
# this machine; where they cannot, WHAT is noted as not run, with why.
windows_runs() {
  local reason
  reason=$("$1/wine-run.sh" --probe) && return 0
  wine_reason=$reason
  not_run+=("$2")
  echo "not run: $2 (this machine cannot run 32-bit programs: $reason)"
  return 1
}

# expect_failure WHAT EXPECTED... -- COMMAND...: COMMAND must fail, and its output, with
# blanks and line breaks folded to single spaces, must hold each EXPECTED text.
expect_failure() {
  local what=$1 expected=() said folded
  shift
  while [ "$1" != -- ]; do expected+=("$1"); shift; done
  shift
  if said=$("$@" 2>&1); then
    echo "$said"; echo "test-consumers: $what succeeded; it should have failed"; exit 1
  fi
  folded=$(tr -s ' \n' '  ' <<<"$said")
  for text in "${expected[@]}"; do
    grep -qF -- "$text" <<<"$folded" ||
      { echo "$said"; echo "test-consumers: $what failed without saying: $text"; exit 1; }
  done
  echo "$what: failed as it should, saying: ${expected[*]}"
}

toolchain() {  # toolchain PREFIX msvc|clang-cl|mingw
  local folder=$1/lib/cmake/ZorvScript
  case "$2" in
    msvc) echo "-DCMAKE_TOOLCHAIN_FILE=$folder/toolchain-msvc-abi.cmake" ;;
    clang-cl) echo "-DCMAKE_TOOLCHAIN_FILE=$folder/toolchain-msvc-abi-clang-cl.cmake" ;;
    mingw) echo "-DCMAKE_TOOLCHAIN_FILE=$folder/toolchain-mingw-i686.cmake" ;;
  esac
}

# check_image FILE msvc|gnu VERSION DESCRIPTION: the module's image as an author's must be.
check_image() {
  cmake -DTOOL=i686-w64-mingw32-objdump -DFILE="$1" -DABI="$2" -DVERSION="$3" "-DDESCRIPTION=$4" \
    -P "$root/tests/sdk/check_module_image.cmake"
}

# configure SOURCE BUILD PREFIX native|msvc|clang-cl|mingw [ARGS...]: configures the
# project in SOURCE against the SDK in PREFIX into the new folder BUILD.
configure() {
  local source=$1 build=$2 prefix=$3 kind=$4
  shift 4
  local args=(-DCMAKE_PREFIX_PATH="$prefix" "$@")
  [ "$kind" = native ] || args+=("$(toolchain "$prefix" "$kind")")
  rm -rf "$build"
  cmake -S "$source" -B "$build" -G Ninja "${args[@]}" >"$build.configure.log" 2>&1 ||
    { cat "$build.configure.log"; return 1; }
}

# configured SOURCE BUILD PREFIX KIND: configured and built, ready for its tests.
configured() {
  configure "$@"
  cmake --build "$2"
}

# consumer SOURCE BUILD PREFIX KIND: the same, then its tests, then its tests again
# against the strict string library.
consumer() {
  configured "$@"
  ctest --test-dir "$2" --output-on-failure
  [ "$4" = native ] || windows_runs "$2" "the tests under Wine of $(basename "$2")" || :
  against_strict "$2" "$4"
}

# against_strict BUILD KIND: BUILD's tests against the strict string library of this
# tree's build of KIND's target (exactly the operations the platform's library promises;
# tests/strict_string): natively through the loader's path with every symbol bound at
# load, on Windows as the zorv_string.dll beside the modules.
against_strict() {
  local build=$1 kind=$2 strict
  case "$kind" in
    native) strict=$root/build/native/bin/strict-string ;;
    msvc | clang-cl) strict=$root/build/msvc-abi/bin/strict-string ;;
    mingw) strict=$root/build/mingw-i686/bin/strict-string ;;
  esac
  echo "--- $build against the strict string library of $strict"
  if [ "$kind" = native ]; then
    LD_LIBRARY_PATH=$strict LD_BIND_NOW=1 ctest --test-dir "$build" --output-on-failure
  else
    cp "$strict/zorv_string.dll" "$build/zorv_string.dll"
    ctest --test-dir "$build" --output-on-failure
  fi
}

# example NAME PREFIX KIND: the example, then for Windows its module's image.
example() {
  local name=$1 prefix=$2 kind=$3
  echo "=== consumers: $name"
  consumer examples/alarm_panel "$work/$name" "$prefix" "$kind"
  case "$kind" in
    msvc | clang-cl) check_image "$work/$name/alarm_panel.dll" msvc 1.2.0.0 "Alarm panel script" ;;
    mingw) check_image "$work/$name/alarm_panel.dll" gnu 1.2.0.0 "Alarm panel script" ;;
  esac
}

section_installed() {
  example installed-native "$work/prefix-native" native
  example installed-msvc "$work/prefix-msvc-abi" msvc
  example installed-msvc-clang-cl "$work/prefix-msvc-abi" clang-cl
  example installed-mingw "$work/prefix-mingw-i686" mingw
}

section_subproject() {
  echo "=== consumers: subproject"
  rm -rf "$work/subproject"
  cmake -S tests/sdk/subproject -B "$work/subproject" -G Ninja >"$work/subproject.configure.log" ||
    { cat "$work/subproject.configure.log"; exit 1; }
  cmake --build "$work/subproject"
  ctest --test-dir "$work/subproject" --output-on-failure -R '^alarm_panel\.'
}

section_archive() {
  local archive kind unpacked sdk
  for archive in $(scripts/package.sh); do
    case "$archive" in
      *-win32-msvc.zip) kind=msvc ;;
      *-win32-mingw.zip) kind=mingw ;;
      *.tar.gz) kind=native ;;
      *) echo "test-consumers: unknown archive $archive" >&2; exit 1 ;;
    esac
    unpacked=$work/unpacked-$kind
    rm -rf "$unpacked"
    mkdir "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "$archive")
    sdk=$(find "$unpacked" -mindepth 1 -maxdepth 1 -type d)
    example "archive-$kind" "$sdk" "$kind"
  done
}

# wrong_label PREFIX KIND: the example with its count label renamed; its unit tests fail,
# naming the press's command as sent and as expected.
wrong_label() {
  local prefix=$1 kind=$2 build=$work/wrong-label-$2
  configure examples/alarm_panel "$build" "$prefix" "$kind" -DALARM_PANEL_COUNT_LABEL=alarm_total
  cmake --build "$build" --target alarm_panel_tests >/dev/null
  [ "$kind" = native ] || windows_runs "$build" "the unit tests of the mislabelled example ($kind)" || return 0
  expect_failure "the unit tests of the mislabelled example ($kind)" \
    "the commands of press 1 recount pressed differ: command 2 is TP 'text=3' '1' 'alarm_total', expected TP 'text=3' '1' 'alarm_count'" \
    -- ctest --test-dir "$build" --output-on-failure -R '^alarm_panel_tests$'
}

section_unit-tests() {
  echo "=== consumers: unit-tests"
  wrong_label "$work/prefix-native" native
  wrong_label "$work/prefix-mingw-i686" mingw
  # The msvc SDK has no test host: a target that links it, and the component asked
  # for, are refused with the reason; its header compiles all the same.
  local absent="zorv::test_host is not in the SDK for 32-bit Windows modules in the platform compiler's ABI (MSVC), for the real host"
  expect_failure "the msvc SDK with a target linking zorv::test_host" "unit_tests link zorv::test_host. $absent" \
    -- configure tests/sdk/no_test_host "$work/no-test-host-linked" "$work/prefix-msvc-abi" msvc
  expect_failure "the msvc SDK asked for the test host" "$absent" \
    -- configure tests/sdk/no_test_host "$work/no-test-host-component" "$work/prefix-msvc-abi" msvc -DWITH_COMPONENT=ON
  local kind
  for kind in msvc clang-cl; do
    configured tests/sdk/no_test_host "$work/test-host-header-$kind" "$work/prefix-msvc-abi" $kind -DHEADER_ONLY=ON
  done
}

section_std() {
  local kind
  for kind in msvc clang-cl native; do
    echo "=== consumers: std ($kind)"
    if [ $kind = native ]; then
      consumer tests/sdk/std_script "$work/std-$kind" "$work/prefix-native" $kind
    else
      consumer tests/sdk/std_script "$work/std-$kind" "$work/prefix-msvc-abi" $kind
    fi
  done
}

# faulty PREFIX KIND: the faulty scripts as an author builds them. Each module's check
# names its fault; the long text's scenario first fails asking for its golden trace,
# which long_text.update-traces makes, cut to a readable length; then every test passes.
faulty() {
  local prefix=$1 kind=$2 project=$work/faulty-$2
  local build=$project/build
  echo "=== consumers: faulty scripts ($kind)"
  rm -rf "$project"
  cp -r tests/sdk/faulty_scripts "$project"
  configured "$project" "$build" "$prefix" "$kind"
  expect_failure "the scenario without its golden trace ($kind)" "long_text.trace does not exist yet" \
    -- ctest --test-dir "$build" -R 'long_text[.]run' --output-on-failure
  [ "$kind" = native ] || windows_runs "$build" "the faulty scripts' golden trace and tests ($kind)" || return 0
  cmake --build "$build" --target long_text.update-traces >/dev/null
  grep -q "\[\.\.\. 10485771 bytes in all \.\.\.\]" "$project/long_text.trace" ||
    { cat "$project/long_text.trace"; echo "test-consumers: the 10 MiB text is not cut in its trace"; exit 1; }
  ctest --test-dir "$build" --output-on-failure
  against_strict "$build" "$kind"
}

section_faulty() {
  faulty "$work/prefix-native" native
  faulty "$work/prefix-msvc-abi" msvc
  faulty "$work/prefix-mingw-i686" mingw
}

# host_refuses KIND HOST-PREFIX EXPECTED...: the example built with KIND's SDK, checked by
# the zorv-host.exe of HOST-PREFIX, is refused, naming each EXPECTED (the imports come in
# the module's own order).
host_refuses() {
  local kind=$1 host=$2 build=$work/mismatch-module-$1
  shift 2
  case "$kind" in
    msvc) configured examples/alarm_panel "$build" "$work/prefix-msvc-abi" msvc ;;
    mingw) configured examples/alarm_panel "$build" "$work/prefix-mingw-i686" mingw ;;
  esac
  windows_runs "$build" "$(basename "$host")'s zorv-host.exe on the $kind module" || return 0
  expect_failure "the zorv-host of $(basename "$host") on the $kind module" "$@" \
    -- env -C "$build" ./wine-run.sh "$host/bin/zorv-host.exe" check alarm_panel.dll
}

section_mismatch() {
  echo "=== consumers: mismatch"
  local project="the example configured"
  expect_failure "$project with the msvc SDK and GCC" \
    "is the SDK for 32-bit Windows modules in the platform compiler's ABI (MSVC), for the real host, but this project's compiler is GNU" \
    -- configure examples/alarm_panel "$work/mismatch-msvc-sdk-with-gcc" "$work/prefix-msvc-abi" native \
       "$(toolchain "$work/prefix-mingw-i686" mingw)"
  expect_failure "$project with the mingw SDK and clang" \
    "is the SDK for 32-bit Windows modules built with GCC (MinGW-w64), for hosts built with GCC, but this project's compiler is Clang" \
    "in the platform compiler's ABI (MSVC)" \
    -- configure examples/alarm_panel "$work/mismatch-mingw-sdk-with-clang" "$work/prefix-mingw-i686" native \
       "$(toolchain "$work/prefix-msvc-abi" msvc)"
  expect_failure "$project with the native SDK for Windows" "It needs a 64-bit compiler for Linux" \
    -- configure examples/alarm_panel "$work/mismatch-native-sdk-for-windows" "$work/prefix-native" native \
       "$(toolchain "$work/prefix-mingw-i686" mingw)"
  expect_failure "$project natively with the msvc SDK" "this project's compiler is GNU" "for Linux, 64-bit" \
    -- configure examples/alarm_panel "$work/mismatch-msvc-sdk-natively" "$work/prefix-msvc-abi" native
  host_refuses msvc "$work/prefix-mingw-i686" \
    "alarm_panel.dll is built for hosts of the platform compiler's ABI (MSVC): it imports" \
    "the C++ runtime of ucrtbase.dll (_CxxThrowException" "?-decorated names from zorv_string.dll" \
    "this zorv-host is the host of GCC (MinGW-w64)"
  host_refuses mingw "$work/prefix-msvc-abi" \
    "alarm_panel.dll is built for hosts of GCC (MinGW-w64): it imports" "libgcc_s_dw2-1.dll" "libstdc++-6.dll" \
    "GCC-mangled names from zorv_string.dll" "this zorv-host is the host of the platform compiler's ABI (MSVC)"
}

# new_script PRESET [ENV...]: the script that the installed zorv-host new wrote into
# $work/new/my_script, configured (with the environment ENV), built and tested with
# PRESET's SDK through its own presets, in a copy of its own: its first ctest passes (the
# template's golden trace is the script's own); then every test passes again after the
# update target remade that trace (the unit tests too, except with msvc-abi, whose
# configure says why it has none).
new_script() {
  local preset=$1 project=$work/new-$1/my_script said
  shift
  rm -rf "$work/new-$preset"
  mkdir -p "$work/new-$preset"
  cp -r "$work/new/my_script" "$project"
  (cd "$project" && env "$@" cmake --preset "$preset" >"$work/new-$preset.configure.log" 2>&1) ||
    { cat "$work/new-$preset.configure.log"; exit 1; }
  (cd "$project" && cmake --build --preset "$preset")
  [ "$preset" = native ] || windows_runs "$project/build/$preset" "the new script's tests ($preset)" || return 0
  (cd "$project" && ctest --preset "$preset")
  grep -qxF -- "-> IW 6 'Hello' 1 0" "$project/scenarios/first.trace" ||
    { cat "$project/scenarios/first.trace"; echo "test-consumers: the new script's golden trace ($preset) lacks its IW"; exit 1; }
  cp "$project/scenarios/first.trace" "$work/new-$preset.shipped.trace"
  (cd "$project" && cmake --build "build/$preset" --target my_script.update-traces >/dev/null)
  cmp -s "$project/scenarios/first.trace" "$work/new-$preset.shipped.trace" ||
    { diff "$work/new-$preset.shipped.trace" "$project/scenarios/first.trace";
      echo "test-consumers: the new script's shipped golden trace is not what $preset plays"; exit 1; }
  (cd "$project" && ctest --preset "$preset")
  if [ "$preset" = msvc-abi ]; then
    grep -qF "my_script: no unit tests with this SDK: zorv::test_host is not in the SDK" "$work/new-$preset.configure.log" ||
      { cat "$work/new-$preset.configure.log"; echo "test-consumers: msvc-abi's configure does not say why there are no unit tests"; exit 1; }
  else
    said=$(ctest --test-dir "$project/build/$preset" -N)
    grep -qE "Test +#[0-9]+: my_script_tests" <<<"$said" ||
      { echo "test-consumers: the new script ($preset) has no unit tests"; exit 1; }
  fi
  echo "new script ($preset): built, its first test run and every one after passed"
}

section_new() {
  echo "=== consumers: zorv-host new"
  # zorv-host new finds the SDKs where it runs: the native SDK is its own, the
  # mingw-i686 SDK is in README's folder ~/zorv-gcc, the msvc-abi SDK nowhere it looks.
  local home=$work/new-home new_sdks=$work/new-sdks target said
  rm -rf "$home" "$new_sdks" "$work/new"
  mkdir -p "$home" "$new_sdks" "$work/new"
  ln -s "$work/prefix-mingw-i686" "$home/zorv-gcc"
  for target in native mingw-i686 msvc-abi; do ln -sfn "$work/prefix-$target" "$new_sdks/$target"; done
  said=$(cd "$work/new" && env -u ZORV_SDK HOME="$home" "$work/prefix-native/bin/zorv-host" new my_script)
  for text in "native: $work/prefix-native (this zorv-host's SDK)" "mingw-i686: $home/zorv-gcc (README's folder)" \
              "msvc-abi: none found"; do
    grep -qF -- "$text" <<<"$said" || { echo "$said"; echo "test-consumers: zorv-host new did not say: $text"; exit 1; }
  done
  new_script native -u ZORV_SDK
  new_script mingw-i686 -u ZORV_SDK
  # Where no SDK is found, the configure names what to set; ZORV_SDK then finds it.
  rm -rf "$work/new-unfound"
  cp -r "$work/new/my_script" "$work/new-unfound"
  expect_failure "the new script's msvc-abi preset without its SDK" \
    "my_script: no ZorvScript SDK for msvc-abi" "ZORV_SDK is not set" "set the environment variable ZORV_SDK" \
    -- env -C "$work/new-unfound" -u ZORV_SDK cmake --preset msvc-abi
  new_script msvc-abi ZORV_SDK="$new_sdks"
  # Each Windows SDK's zorv-host.exe writes the same files under Wine (in the Wine
  # prefix of the new script's mingw-i686 build), as the native one does, but for the
  # SDKs' paths in the presets: there its own SDK is found.
  local runner=$work/new-mingw-i686/my_script/build/mingw-i686/wine-run.sh
  for target in mingw-i686 msvc-abi; do
    windows_runs "$(dirname "$runner")" "$target's zorv-host.exe new" || continue
    rm -rf "$work/new-exe-$target"
    mkdir -p "$work/new-exe-$target"
    said=$(cd "$work/new-exe-$target" && "$runner" "$work/prefix-$target/bin/zorv-host.exe" new my_script) ||
      { echo "test-consumers: $target's zorv-host.exe new failed"; exit 1; }
    grep -qE "^  $target: .*prefix-$target \(this zorv-host's SDK\)" <<<"$said" ||
      { echo "$said"; echo "test-consumers: $target's zorv-host.exe new did not find its own SDK"; exit 1; }
    diff -r -x CMakePresets.json "$work/new/my_script" "$work/new-exe-$target/my_script" ||
      { echo "test-consumers: $target's zorv-host.exe new wrote other files than the native one"; exit 1; }
    echo "zorv-host.exe new ($target, under Wine): the same files as the native zorv-host new, its own SDK found"
  done
}

# readme_blocks FOLDER: each code block of README marked <!-- readme: NAME --> on the line
# before it, as the file FOLDER/NAME.
readme_blocks() {
  rm -rf "$1"
  mkdir -p "$1"
  awk -v dir="$1" '
    /^<!-- readme: [^ ]+ -->$/ { name = $3; next }
    /^```/ { if (inside) { inside = 0; name = "" } else if (name != "") inside = 1; next }
    inside { print > (dir "/" name) }' README.md
  local name
  for name in build-sdks CMakeLists.txt my_panel.cpp play-real-host play-desk play-gcc-host; do
    [ -s "$1/$name" ] || { echo "test-consumers: README has no block marked <!-- readme: $name -->"; exit 1; }
  done
}

section_readme() {
  echo "=== consumers: the README's own script"
  local readme=$work/readme-script block played
  readme_blocks "$readme"
  # The commands with ~ as a folder of this run.
  commands() { sed -e "s|~/|$work/home/|g" "$readme/$1"; }
  (cd "$root" && commands build-sdks | bash -e)
  for block in play-real-host play-desk play-gcc-host; do
    # (Where Wine cannot run here, a Windows block builds its module, then its first
    # wine-run.sh stops it, saying why.)
    if ! played=$(cd "$readme" && rm -rf build && commands "$block" | bash -e 2>&1); then
      if [ "$block" != play-desk ] && ! windows_runs "$readme/build" "README's $block, played under Wine"; then
        continue
      fi
      echo "$played"; echo "test-consumers: README's $block failed"; exit 1
    fi
    echo "$played"
    grep -q "^-> IW 6 'hi' 1 0$" <<<"$played" ||
      { echo "test-consumers: README's script did not write to device 6 in $block"; exit 1; }
  done
}

section_oldest() {
  echo "=== consumers: the oldest cmake_minimum_required"
  # README's script in a project that asks for CMake 3.5's policies, with each SDK and
  # toolchain: the toolchains keep their settings under those policies too.
  local oldest=$work/oldest-cmake kind
  readme_blocks "$work/oldest-readme"
  mkdir -p "$oldest"
  cp "$work/oldest-readme/my_panel.cpp" "$oldest/"
  sed '1s/.*/cmake_minimum_required(VERSION 3.5)/' "$work/oldest-readme/CMakeLists.txt" >"$oldest/CMakeLists.txt"
  grep -qxF 'cmake_minimum_required(VERSION 3.5)' "$oldest/CMakeLists.txt" ||
    { echo "test-consumers: README's CMakeLists.txt does not begin with cmake_minimum_required"; exit 1; }
  consumer "$oldest" "$work/oldest-cmake-native" "$work/prefix-native" native
  for kind in msvc clang-cl; do consumer "$oldest" "$work/oldest-cmake-$kind" "$work/prefix-msvc-abi" $kind; done
  consumer "$oldest" "$work/oldest-cmake-mingw" "$work/prefix-mingw-i686" mingw
}

section_fuzz() {
  echo "=== consumers: fuzz"
  local build=$work/fuzz-clang
  configured tests/sdk/script_fuzzer "$build" "$work/prefix-native" native -DCMAKE_CXX_COMPILER=clang++-14
  ctest --test-dir "$build" --output-on-failure
  expect_failure "the script's fuzzer with GCC" \
    "zorv_add_script_fuzzer(planted_fuzzer): the fuzzer needs clang" "this project's C++ compiler is GNU" \
    "Configure a build folder with -DCMAKE_CXX_COMPILER=clang++-14" \
    -- configure tests/sdk/script_fuzzer "$work/fuzz-gcc" "$work/prefix-native" native -DCMAKE_CXX_COMPILER=g++
}

for section in "${sections[@]}"; do
  "section_$section"
done

printf '%s\n' "$wine_reason" "${not_run[@]}" >"$work/not-run.txt"
if [ ${#not_run[@]} -eq 0 ]; then
  echo "=== consumers: passed: ${sections[*]}"
else
  what=$(printf '%s, ' "${not_run[@]}")
  echo "=== consumers: passed: ${sections[*]}; not run, as this machine cannot run 32-bit programs ($wine_reason): ${what%, }"
fi

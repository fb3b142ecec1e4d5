#!/usr/bin/env bash
# Runs the native test programs under Valgrind's memcheck: any memory error or any
# definitely lost byte fails. The programs are those whose tests carry the CTest label
# memcheck (LABELS memcheck in tests/CMakeLists.txt); each runs whole, once, in its
# tests' working folder, and a failure shows the end of its log.
#   scripts/memcheck.sh [BUILD_DIR]
# BUILD_DIR is a built native build folder: build/native unless given (or set in
# ZORV_MEMCHECK_BUILD). The logs go to BUILD_DIR/memcheck/.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-${ZORV_MEMCHECK_BUILD:-build/native}}")
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "memcheck: $build is not a configured build folder" >&2
  exit 2
fi
logs=$build/memcheck
mkdir -p "$logs"

# The programs behind the labelled tests, one line each: working folder, a tab, program.
# A program that is not built lists no tests of its own but one named <program>_NOT_BUILT.
listing=$logs/tests.json
reader=$logs/programs.cmake
programs=$logs/programs.txt
ctest --test-dir "$build" --show-only=json-v1 >"$listing"
cat >"$reader" <<'READER'
cmake_minimum_required(VERSION 3.25)
file(READ "${LISTING}" listing)
file(WRITE "${OUTPUT}" "")
string(JSON count LENGTH "${listing}" tests)
set(seen)
foreach(index RANGE ${count})
  if(index EQUAL count)
    break()
  endif()
  string(JSON test GET "${listing}" tests ${index} name)
  if(test MATCHES "_NOT_BUILT$")
    message(SEND_ERROR "${test}: build the tests first")
  endif()
  string(JSON properties ERROR_VARIABLE none LENGTH "${listing}" tests ${index} properties)
  if(none)
    continue()
  endif()
  set(folder "")
  set(labels "")
  foreach(position RANGE ${properties})
    if(position EQUAL properties)
      break()
    endif()
    string(JSON name GET "${listing}" tests ${index} properties ${position} name)
    if(name STREQUAL "WORKING_DIRECTORY")
      string(JSON folder GET "${listing}" tests ${index} properties ${position} value)
    elseif(name STREQUAL "LABELS")
      string(JSON labels GET "${listing}" tests ${index} properties ${position} value)
    endif()
  endforeach()
  if(NOT labels MATCHES "\"memcheck\"")
    continue()
  endif()
  string(JSON program GET "${listing}" tests ${index} command 0)
  set(line "${folder}\t${program}")
  if(NOT line IN_LIST seen)
    list(APPEND seen "${line}")
    file(APPEND "${OUTPUT}" "${line}\n")
  endif()
endforeach()
READER
cmake -DLISTING="$listing" -DOUTPUT="$programs" -P "$reader"
if [ ! -s "$programs" ]; then
  echo "memcheck: no test in $build carries the label memcheck" >&2
  exit 2
fi

status=0
while IFS=$'\t' read -r folder program; do
  test=$(basename "$program")
  log=$logs/$test.log
  # nouserintercepts: the tests' own operator new (fault injection) stays in force.
  if (cd "${folder:-$(dirname "$program")}" &&
      valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
        --soname-synonyms=somalloc=nouserintercepts \
        --show-leak-kinds=definite "$program" --gtest_brief=1) >"$log" 2>&1; then
    echo "memcheck clean: $test"
  else
    echo "memcheck FAILED: $test (log below, all of it in $log)"
    tail -40 "$log"
    status=1
  fi
done <"$programs"
exit $status

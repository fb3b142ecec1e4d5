#!/usr/bin/env bash
# Runs the native test executables under Valgrind's memcheck: any memory error or any
# definitely lost byte fails. Expects a built native preset.
set -euo pipefail
cd "$(dirname "$0")/../build/native/bin"
status=0
for test in zorv_platform_tests zorv_script_helper_tests zorv_panel_script_tests zorv_module_e2e_tests \
            zorv_host_tests zorv_fault_injection_tests; do
  # nouserintercepts: the tests' own operator new (fault injection) stays in force.
  if valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
       --soname-synonyms=somalloc=nouserintercepts \
       --show-leak-kinds=definite "./$test" --gtest_brief=1 > "/tmp/memcheck-$test.log" 2>&1; then
    echo "memcheck clean: $test"
  else
    echo "memcheck FAILED: $test (log below)"
    tail -40 "/tmp/memcheck-$test.log"
    status=1
  fi
done
exit $status

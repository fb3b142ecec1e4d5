# cmake "-DPLAY=<zorv-host run command>" -DGOLDEN=<file> "-DUPDATE=<command text>"
#       -DTARGET=<name> -DBUILD=<dir> -P play_scenario.cmake
# A scenario's test: plays it and compares its trace with the golden trace GOLDEN.
# While GOLDEN does not exist, fails saying how to make it (UPDATE, or the target
# TARGET that makes every golden trace of the module); it is looked for when the test
# runs, so that a trace made after configuring counts.
if(NOT EXISTS "${GOLDEN}")
  message(FATAL_ERROR "${GOLDEN} does not exist yet: it is the golden trace of this scenario. "
                      "Make it (and check what it shows) with\n"
                      "  ${UPDATE}\n"
                      "or make every golden trace of the module with\n"
                      "  cmake --build ${BUILD} --target ${TARGET}")
endif()
execute_process(COMMAND ${PLAY} --expect-trace ${GOLDEN} RESULT_VARIABLE code)
if(code EQUAL 77)
  # wine-run.sh's answer where this machine cannot run 32-bit programs (its line above).
  message(FATAL_ERROR "the scenario was not played: zorv-host.exe could not start here (above)")
elseif(NOT code EQUAL 0)
  message(FATAL_ERROR "the scenario's run ended with exit code ${code}: a problem, an unmet expectation or "
                      "a trace that differs from ${GOLDEN} (above)")
endif()

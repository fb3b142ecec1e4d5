# cmake -DHOST=<zorv-host> -DMODULE=<planted_script> -DPANEL=<planted.json>
#       (-DSCENARIO=<file> | -DLATEST=<file naming the fuzzer's latest finding>) -P replays_to_crash.cmake
# The scenario, played by zorv-host run, ends in the planted crash: a SIGSEGV during
# a report of device 6. A finding of the fuzzer also begins with its
# failure's message, the sanitizer's, naming that crash.
if(LATEST)
  if(NOT EXISTS ${LATEST})
    message(FATAL_ERROR "the fuzzer wrote no finding: ${LATEST} is missing")
  endif()
  file(READ ${LATEST} SCENARIO)
  file(STRINGS ${SCENARIO} first LIMIT_COUNT 1)
  if(NOT first MATCHES "^# AddressSanitizer: SEGV .*planted_script.cpp")
    message(FATAL_ERROR "${SCENARIO} does not begin with the crash's message; it begins: ${first}")
  endif()
endif()
execute_process(COMMAND ${HOST} run ${MODULE} ${SCENARIO} --panel ${PANEL}
                RESULT_VARIABLE ended OUTPUT_VARIABLE played ERROR_VARIABLE played)
if(NOT ended OR NOT played MATCHES "the module crashed \\(SIGSEGV\\) during event [0-9]+: status 6 ")
  file(READ ${SCENARIO} lines)
  message(FATAL_ERROR "zorv-host run did not end in the planted crash (it ended with ${ended}):\n${played}\n"
                      "the scenario ${SCENARIO}:\n${lines}")
endif()
message(STATUS "${SCENARIO} replays to the crash")

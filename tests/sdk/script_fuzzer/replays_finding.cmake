# cmake -DHOST=<zorv-host> -DMODULE=<module> -DPANEL=<file.json> -DEXPECT=<regex>
#       (-DSCENARIO=<file> | -DLATEST=<file naming the fuzzer's latest finding> -DFIRST=<regex>)
#       -P replays_finding.cmake
# The scenario, played by zorv-host run, fails, and what run says matches EXPECT. A
# finding of the fuzzer (LATEST) also begins with its failure's message, which matches
# FIRST.
if(LATEST)
  if(NOT EXISTS ${LATEST})
    message(FATAL_ERROR "the fuzzer wrote no finding: ${LATEST} is missing")
  endif()
  file(READ ${LATEST} SCENARIO)
  file(STRINGS ${SCENARIO} first LIMIT_COUNT 1)
  if(NOT first MATCHES "${FIRST}")
    message(FATAL_ERROR "${SCENARIO} does not begin with the failure's message (${FIRST}); it begins: ${first}")
  endif()
endif()
execute_process(COMMAND ${HOST} run ${MODULE} ${SCENARIO} --panel ${PANEL}
                RESULT_VARIABLE ended OUTPUT_VARIABLE played ERROR_VARIABLE played)
if(NOT ended OR NOT played MATCHES "${EXPECT}")
  file(READ ${SCENARIO} lines)
  message(FATAL_ERROR "zorv-host run did not end in the failure (${EXPECT}); it ended with ${ended}:\n${played}\n"
                      "the scenario ${SCENARIO}:\n${lines}")
endif()
message(STATUS "${SCENARIO} replays to the failure")

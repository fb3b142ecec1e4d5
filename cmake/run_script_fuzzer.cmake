# A script's fuzzer run (zorv_add_script_fuzzer), for CTest and the <name>.run target:
#   cmake -DNAME=<name> -DFUZZER=<program> -DWORK=<folder> -DSECONDS=<n> -DMODULE=<module>
#         [-DHOST=<zorv-host>] [-DPANELS=<file.json;...>] [-DSYMBOLIZER=<llvm-symbolizer>]
#         -P run_script_fuzzer.cmake
# writes the dictionary (the words of the script's surface, as the fuzzer gives them),
# fuzzes for SECONDS from WORK/corpus with libFuzzer's value profile (how near each
# comparison came, so that a text the script compares with is found a byte at a time),
# and passes when nothing was found. A failure is minimised and written as a scenario
# beside libFuzzer's input in WORK/findings, its message first; WORK/findings/latest
# names that scenario.
# The message says what failed, where the files are and how to replay it, and what
# `zorv-host run` says of the scenario on MODULE.
foreach(setting NAME FUZZER WORK SECONDS MODULE)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "run_script_fuzzer.cmake: -D${setting}= is missing")
  endif()
endforeach()
set(corpus ${WORK}/corpus)
set(findings ${WORK}/findings)
file(MAKE_DIRECTORY ${corpus} ${findings})
if(SYMBOLIZER)
  set(ENV{ASAN_SYMBOLIZER_PATH} ${SYMBOLIZER})
endif()

# The dictionary, from the texts the fuzzer itself reads.
set(dictionary ${WORK}/words.dict)
set(ENV{ZORV_FUZZ_DICTIONARY} ${dictionary})
# (Its one run of the empty input may fail, its input kept in WORK/empty; the fuzzing
# below finds that again.)
file(REMOVE ${dictionary})
file(REMOVE_RECURSE ${WORK}/empty)
file(MAKE_DIRECTORY ${WORK}/empty)
execute_process(COMMAND ${FUZZER} -runs=0 -artifact_prefix=${WORK}/empty/ ${WORK}/empty
                RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
unset(ENV{ZORV_FUZZ_DICTIONARY})
if(NOT EXISTS ${dictionary})
  message(FATAL_ERROR "${NAME}: the fuzzer could not start (${failed}):\n${said}")
endif()
set(words)
file(SIZE ${dictionary} dictionary_size)
if(dictionary_size GREATER 0)
  set(words -dict=${dictionary})
endif()

file(GLOB found_before ${findings}/*)
# While fuzzing, allocations keep no stack (a quarter of the time of each sequence
# otherwise); the replay of a finding below has them all. Settings given in the
# environment come after, and so win.
set(asan_options "$ENV{ASAN_OPTIONS}")
set(ENV{ASAN_OPTIONS} "malloc_context_size=0:${asan_options}")
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -use_value_profile=1
          -artifact_prefix=${findings}/ ${words} ${corpus}
  RESULT_VARIABLE failed OUTPUT_VARIABLE said ERROR_VARIABLE said)
set(ENV{ASAN_OPTIONS} "${asan_options}")
string(REGEX MATCHALL "stat::[a-z_]+: *[0-9]+" stats "${said}")
list(JOIN stats ", " stats)
if(NOT failed)
  message(STATUS "${NAME}: no failure in ${SECONDS} s (${stats})")
  return()
endif()

# libFuzzer's input that failed: the one file of findings/ that is new.
file(GLOB found_after ${findings}/*)
set(input)
foreach(file IN LISTS found_after)
  get_filename_component(leaf ${file} NAME)
  list(FIND found_before "${file}" seen)
  if(seen EQUAL -1 AND leaf MATCHES "^(crash|leak|timeout|oom|slow-unit)-[0-9a-f]+$")
    set(input ${file})
  endif()
endforeach()
if(NOT input)
  message(FATAL_ERROR "${NAME}: the fuzzer ended with ${failed} and kept no input:\n${said}")
endif()

# Minimised for a tenth of the budget (at least 5 s), then replayed alone, writing its
# scenario; the message is the driver's, or the sanitizer's summary.
set(minimal ${input}.minimal)
math(EXPR minimise_seconds "${SECONDS} / 10")
if(minimise_seconds LESS 5)
  set(minimise_seconds 5)
endif()
execute_process(COMMAND ${FUZZER} -minimize_crash=1 -max_total_time=${minimise_seconds} -timeout=10
                        -exact_artifact_path=${minimal} ${input}
                OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${minimal})
  set(minimal ${input})
endif()
set(lines ${input}.lines)
set(ENV{ZORV_FUZZ_FINDING} ${lines})
execute_process(COMMAND ${FUZZER} -timeout=10 ${minimal} OUTPUT_VARIABLE replayed ERROR_VARIABLE replayed TIMEOUT 60)
unset(ENV{ZORV_FUZZ_FINDING})
if(replayed MATCHES "==zorv-fuzz== FAILURE: ([^\n]*)")
  set(failure "${CMAKE_MATCH_1}")
elseif(replayed MATCHES "\nSUMMARY: ([^\n]*)")
  set(failure "${CMAKE_MATCH_1}")
elseif(replayed MATCHES "ERROR: ([^\n]*)")
  set(failure "${CMAKE_MATCH_1}")
else()
  set(failure "the fuzzer ended with ${failed}; its input ${input} did not fail again alone")
endif()
set(body "")
if(EXISTS ${lines})
  file(READ ${lines} body)
  file(REMOVE ${lines})
endif()

set(scenario ${input}.scenario)
set(replay run ${MODULE} ${scenario})
foreach(panel IN LISTS PANELS)
  list(APPEND replay --panel ${panel})
endforeach()
list(JOIN replay " " replay_shown)
file(WRITE ${scenario} "# ${failure}\n# found by ${NAME}; replay with: zorv-host ${replay_shown}\n# libFuzzer's input: ${input}\n${body}")
file(WRITE ${findings}/latest "${scenario}")

set(host_says "")
if(HOST)
  # Bounded: a finding may be a hang (timeout-...), which the module repeats under run.
  execute_process(COMMAND ${HOST} ${replay} RESULT_VARIABLE ended OUTPUT_VARIABLE played ERROR_VARIABLE played
                  TIMEOUT 30)
  # Its last words: the problems of its summary, or how the module crashed.
  string(REGEX MATCHALL "[^\n]+" said_lines "${played}")
  list(LENGTH said_lines count)
  set(last "")
  if(count GREATER 0)
    math(EXPR at "${count} - 1")
    list(GET said_lines ${at} last)
  endif()
  set(host_says "\n  zorv-host ${replay_shown}\n  ends with ${ended}: ${last}")
endif()
# When it was found: libFuzzer's last progress line before the failure.
string(REGEX MATCHALL "\n#[0-9]+[ \t]" progress "${said}")
set(when "")
if(progress)
  list(GET progress -1 when)
  string(REGEX REPLACE "^\n#([0-9]+).*" "found after about \\1 sequences" when "${when}")
endif()
# The details are indented, so that CMake prints them as they are.
message(FATAL_ERROR "${NAME}: the fuzzer found a failure: ${failure}\n"
                    "  ${when}\n  the scenario: ${scenario}\n  libFuzzer's input: ${input}${host_says}")

# One case of the recorder's tests, run with cmake -P in the folder of the built modules:
#   -DHOST="<emulator>|zorv-host" -DRECORDER=<recorder file> -DPANEL=<panel script file>
#   -DNAME=<test name> -DCASE=<case> [-DSCENARIO=<file>] [-DSCRIPT=<settings' script=...>] [-DRECORD=<record=...>]
# A copy of the recorder, named for the test, gets settings of its own beside it.
#   replay    SCENARIO through the recorder gives the panel script's trace alone, byte for
#             byte; the recording, replayed against the panel script alone, meets every
#             expectation, gives the same events, commands, replies and hand-backs, and
#             prints the golden trace the recorder wrote beside it, byte for byte
#   bytes     the same for a generated scenario: every byte 1-255 and 1 MiB texts in
#             typed texts, status texts and parent paths, and the raw kinds
#   run-record the same with zorv-host run --record FOLDER in the recorder's place
#   random    check's random stream (seed 7) through the recorder; the recording, replayed
#             against the panel script alone, meets every expectation and prints the
#             golden trace (the events that no scenario line can say are comments in
#             the one and missing from the other)
#   differs   the recording of the built-in scenario replayed against another script
#             (DIFFERING): the replay fails and shows the first line where its trace
#             parts from the golden one
#   load-answers the script (SCRIPT, the probe) asks XI during its load, which the host
#             answers by SCENARIO's load-answer line: the recording says so in a load-answer
#             line of its own, and its replay against the script alone answers the same
#             and prints the golden trace
#   crash     the script (SCRIPT, the probe) crashes in an event: the recording and its
#             trace hold the event, written before the call went on to the script; with
#             -DBEFORE=N, after N events first, enough for both files to have grown
#             beyond the room they start with, and they hold every one of those too
#   panels    PANELS_HOST loads the recorder for COUNT panels in one process (and, with
#             BESIDE, one more in another process while they live): each recording is
#             its own (the first as named, the next numbered -2, -3, ...), named by the
#             load's debugger line and replays against the panel script alone to its
#             own golden trace, which for the panels of the one process is the first's
#             (the other process's session is a shorter one)
#   no-script SCRIPT cannot be a script: the load makes no script, and the debugger line
#             names the file and the reason (EXPECT_DEBUG)
#   unwritable RECORD cannot be written: the session is the panel script's alone, and the
#             debugger line says why (EXPECT_DEBUG)
string(REPLACE "|" ";" HOST "${HOST}")
get_filename_component(extension ${RECORDER} LAST_EXT)
set(recorder zorv_record_${NAME}${extension})
set(recording zorv_record_${NAME}.scenario)
set(golden zorv_record_${NAME}.trace)
file(COPY_FILE ${RECORDER} ${recorder})
if(NOT DEFINED SCRIPT)
  set(SCRIPT ${PANEL})
endif()
if(NOT DEFINED RECORD)
  set(RECORD ${recording})
endif()
file(WRITE zorv_record_${NAME}.txt "script=${SCRIPT}\nrecord=${RECORD}\n")
file(REMOVE ${recording} ${golden})

# play(<module> <trace> <rc var> <output var> [<scenario>]): without a scenario, the built-in one.
function(play module trace out_rc out_text)
  execute_process(COMMAND ${HOST} run ${module} ${ARGN} --update-trace ${trace}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

# What a replay must give again: the trace without the lines of the typing, the answers,
# the expectations and the summary, which a recording says in its own way.
function(exchange_of trace out_var)
  file(READ ${trace} text)
  string(REGEX REPLACE "\n(== set:|== answer:|   expect |== summary)[^\n]*" "" text "\n${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

if(CASE STREQUAL "bytes")
  set(every_byte "")
  foreach(byte RANGE 1 255)
    math(EXPR high "${byte} / 16")
    math(EXPR low "${byte} % 16")
    string(SUBSTRING "0123456789ABCDEF" ${high} 1 h)
    string(SUBSTRING "0123456789ABCDEF" ${low} 1 l)
    string(APPEND every_byte "\\x${h}${l}")
  endforeach()
  string(REPEAT "0123456789abcdef" 65536 mebibyte)
  set(SCENARIO ${CMAKE_CURRENT_BINARY_DIR}/zorv_record_bytes.input.scenario)
  file(WRITE ${SCENARIO}
       "set 1 121 text=${every_byte}\npress 1 111\nstatus 15 1 ${every_byte}\nparent ${every_byte}\n"
       "set 1 121 text=${mebibyte}\npress 1 112\nstatus 15 2 ${mebibyte}\nparent ${mebibyte}\n"
       "press 1 113 a.b.c=${every_byte}\npointer\nrecord\ninteger -2147483648\nnotify 0 text RR 1 1 1\n"
       "notify 1 null\nnotify 2 null\nnotify 3 null\nnotify 5 null\nunload\n")
  set(CASE replay)
endif()

if(CASE STREQUAL "run-record")
  set(folder ${NAME}-folder)
  file(REMOVE_RECURSE ${folder})
  get_filename_component(stem ${PANEL} NAME_WE)
  set(recording ${folder}/${stem}.scenario)
  set(golden ${folder}/${stem}.trace)
  set(through_module ${PANEL})
  set(through_options --record ${folder})
  set(CASE replay)
else()
  set(through_module ${recorder})
  set(through_options)
endif()

if(CASE STREQUAL "replay")
  play(${PANEL} ${NAME}-alone.trace alone_rc alone_text ${SCENARIO})
  play(${through_module} ${NAME}-through.trace through_rc through_text ${SCENARIO} ${through_options})
  file(READ ${NAME}-alone.trace alone)
  file(READ ${NAME}-through.trace through)
  # The recorder's own debugger line at the load names the files it writes; the rest is
  # the script's session alone.
  get_filename_component(recording_name ${recording} NAME)
  get_filename_component(golden_name ${golden} NAME)
  string(FIND "${through}" "debug: \"zorv_record: recording to " named)
  string(FIND "${through}" "${recording_name} and ${golden_name}\\x0A" named_recording)
  if(named EQUAL -1 OR named_recording EQUAL -1)
    message(FATAL_ERROR "the recorder's debugger line does not name ${recording}:\n${through}")
  endif()
  string(REGEX REPLACE "\n[^\n]*debug: \"zorv_record: [^\n]*" "" through "\n${through}")
  set(alone "\n${alone}")
  if(NOT alone_rc EQUAL through_rc OR NOT alone STREQUAL through)
    message(FATAL_ERROR "through the recorder the session differs from the panel script's alone (exit ${through_rc}, "
                        "alone ${alone_rc}):\n${through_text}")
  endif()
  if(NOT EXISTS ${recording})
    message(FATAL_ERROR "the recorder wrote no ${recording}:\n${through_text}")
  endif()
  play(${PANEL} ${NAME}-replay.trace replay_rc replay_text ${recording} --expect-trace ${golden})
  if(NOT replay_rc EQUAL 0)
    message(FATAL_ERROR "the recording ${recording} does not replay to ${golden} (exit ${replay_rc}):\n${replay_text}")
  endif()
  exchange_of(${NAME}-alone.trace played)
  exchange_of(${NAME}-replay.trace replayed)
  if(NOT played STREQUAL replayed)
    file(WRITE ${NAME}-played.exchange "${played}")
    file(WRITE ${NAME}-replayed.exchange "${replayed}")
    message(FATAL_ERROR "the replay of ${recording} differs from the session recorded: compare "
                        "${NAME}-played.exchange and ${NAME}-replayed.exchange")
  endif()
  return()
endif()

if(CASE STREQUAL "panels")
  string(REPLACE "|" ";" PANELS_HOST "${PANELS_HOST}")
  set(count ${COUNT})
  set(beside)
  if(BESIDE)
    set(beside --beside)
    math(EXPR count "${count} + 1")
  endif()
  set(recordings)
  foreach(k RANGE 1 ${count})
    if(k EQUAL 1)
      list(APPEND recordings zorv_record_${NAME})
    else()
      list(APPEND recordings zorv_record_${NAME}-${k})
    endif()
  endforeach()
  math(EXPR after "${count} + 1")
  foreach(stem IN LISTS recordings ITEMS zorv_record_${NAME}-${after})
    file(REMOVE ${stem}.scenario ${stem}.trace)
  endforeach()
  # By its full path: a Windows host looks for a bare name in its own folder first.
  get_filename_component(recorder_file ${recorder} ABSOLUTE)
  execute_process(COMMAND ${PANELS_HOST} ${recorder_file} ${COUNT} ${beside} RESULT_VARIABLE rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the host of ${COUNT} panels through the recorder failed (exit ${rc}):\n${text}")
  endif()
  if(EXISTS zorv_record_${NAME}-${after}.scenario)
    message(FATAL_ERROR "${count} recorders wrote a recording numbered ${after}:\n${text}")
  endif()
  file(READ zorv_record_${NAME}.trace first_golden)
  foreach(stem IN LISTS recordings)
    string(FIND "${text}" "zorv_record: recording to " said)
    string(FIND "${text}" "${stem}.scenario and ${stem}.trace" named)
    if(said EQUAL -1 OR named EQUAL -1)
      message(FATAL_ERROR "no debugger line names ${stem}.scenario:\n${text}")
    endif()
    play(${PANEL} ${stem}-replay.trace replay_rc replay_text ${stem}.scenario --expect-trace ${stem}.trace)
    if(NOT replay_rc EQUAL 0)
      message(FATAL_ERROR "the recording ${stem}.scenario does not replay to ${stem}.trace (exit ${replay_rc}):\n"
                          "${replay_text}")
    endif()
    file(READ ${stem}.trace golden_text)
    list(FIND recordings ${stem} index)
    if(index LESS COUNT AND NOT golden_text STREQUAL first_golden)
      message(FATAL_ERROR "the panels had the same session, yet ${stem}.trace differs from zorv_record_${NAME}.trace")
    endif()
  endforeach()
  return()
endif()

if(CASE STREQUAL "random")
  execute_process(COMMAND ${HOST} check ${recorder} --only random-stream --seed 7 --in-process
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "check's random stream failed through the recorder (exit ${rc}):\n${text}")
  endif()
  play(${PANEL} ${NAME}-replay.trace replay_rc replay_text ${recording} --expect-trace ${golden})
  if(NOT replay_rc EQUAL 0)
    string(REGEX MATCH "(!! |zorv-host: )[^\n]*" first "${replay_text}")
    string(REGEX MATCH "@@ [^\n]*\n[^\n]*\n[^\n]*\n[^\n]*" difference "${replay_text}")
    message(FATAL_ERROR "the recording ${recording} of the random stream does not replay to ${golden} "
                        "(exit ${replay_rc}): ${first}\n${difference}")
  endif()
  return()
endif()

if(CASE STREQUAL "differs")
  play(${recorder} ${NAME}-through.trace through_rc through_text)
  play(${DIFFERING} ${NAME}-replay.trace replay_rc replay_text ${recording} --expect-trace ${golden})
  # The first line where the two traces part, as the replay must show it.
  file(STRINGS ${golden} golden_lines)
  file(STRINGS ${NAME}-replay.trace replay_lines)
  set(first "")
  list(LENGTH golden_lines count)
  math(EXPR last "${count} - 1")
  foreach(k RANGE ${last})
    list(GET golden_lines ${k} expected)
    list(LENGTH replay_lines replayed_count)
    set(got "")
    if(k LESS replayed_count)
      list(GET replay_lines ${k} got)
    endif()
    if(NOT expected STREQUAL got)
      set(first "${expected}")
      break()
    endif()
  endforeach()
  string(FIND "${replay_text}" "the trace differs from ${golden}:" said)
  string(FIND "${replay_text}" "\n- ${first}\n" shown)
  if(replay_rc EQUAL 0 OR first STREQUAL "" OR said EQUAL -1 OR shown EQUAL -1)
    message(FATAL_ERROR "the replay of ${recording} against ${DIFFERING} does not show the first difference from "
                        "${golden}, '${first}' (exit ${replay_rc}):\n${replay_text}")
  endif()
  return()
endif()

if(CASE STREQUAL "load-answers")
  set(SCENARIO ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.input.scenario)
  file(WRITE ${SCENARIO} "load-answer =alm_1,alm_2 XI '1' 'alm_'\n")
  play(${recorder} ${NAME}-through.trace through_rc through_text ${SCENARIO})
  file(READ ${recording} written)
  string(FIND "${written}" "\nload-answer =alm_1,alm_2 XI '1' 'alm_'\n" answered)
  string(FIND "${through_text}" "-> XI '1' 'alm_'   => \"alm_1,alm_2\" (buffer #2)" asked)
  if(NOT through_rc EQUAL 0 OR answered EQUAL -1 OR asked EQUAL -1)
    message(FATAL_ERROR "the host's answer during the load is not in ${recording} (exit ${through_rc}):\n${written}\n"
                        "${through_text}")
  endif()
  play(${SCRIPT} ${NAME}-replay.trace replay_rc replay_text ${recording} --expect-trace ${golden})
  if(NOT replay_rc EQUAL 0)
    message(FATAL_ERROR "the recording ${recording} does not replay to ${golden} (exit ${replay_rc}):\n${replay_text}")
  endif()
  return()
endif()

if(CASE STREQUAL "crash")
  set(SCENARIO ${CMAKE_CURRENT_BINARY_DIR}/${NAME}.input.scenario)
  # The events before the crash: integer 5, or 100000, 100001, ... (BEFORE of them, at most
  # 100000: each six digits).
  set(before "integer 5\n")
  set(last 5)
  if(DEFINED BEFORE)
    set(before)
    math(EXPR last "100000 + ${BEFORE} - 1")
    foreach(value RANGE 100000 ${last})
      string(APPEND before "integer ${value}\n")
    endforeach()
  endif()
  file(WRITE ${SCENARIO} "${before}integer 99\ninteger 6\n")
  execute_process(COMMAND ${HOST} run ${recorder} ${SCENARIO} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
  file(READ ${recording} written)
  file(READ ${golden} traced)
  string(FIND "${written}" "\ninteger ${last}\nexpect XP " last_before)
  string(FIND "${traced}" "\n== integer: ${last} (NOTIFY_INTEGER)\n" last_before_in_trace)
  string(FIND "${written}" "\ninteger 99\n" crashed)
  string(FIND "${traced}" "\n== integer: 99 (NOTIFY_INTEGER)\n" crashed_in_trace)
  if(rc EQUAL 0 OR last_before EQUAL -1 OR last_before_in_trace EQUAL -1 OR crashed EQUAL -1 OR crashed_in_trace EQUAL -1)
    string(SUBSTRING "${written}" 0 2000 written)
    string(SUBSTRING "${traced}" 0 2000 traced)
    message(FATAL_ERROR "the recording of a crash does not hold the event that crashed, or integer ${last} before it "
                        "(exit ${rc}):\n${written}\n${traced}\n${text}")
  endif()
  if(DEFINED BEFORE)
    set(number "1[0-9][0-9][0-9][0-9][0-9]")
    string(REGEX MATCHALL "\ninteger ${number}\n" events "${written}")
    string(REGEX MATCHALL "\n== integer: ${number} \\(NOTIFY_INTEGER\\)\n" traced_events "${traced}")
    list(LENGTH events recorded)
    list(LENGTH traced_events in_trace)
    file(SIZE ${recording} scenario_size)
    file(SIZE ${golden} trace_size)
    # 1 MiB: the room each file starts with.
    if(NOT recorded EQUAL BEFORE OR NOT in_trace EQUAL BEFORE OR scenario_size LESS_EQUAL 1048576
       OR trace_size LESS_EQUAL 1048576)
      message(FATAL_ERROR "after the files grew, the recording of a crash holds ${recorded} and its trace ${in_trace} "
                          "of the ${BEFORE} events before it (files of ${scenario_size} and ${trace_size} bytes, "
                          "both meant to be beyond 1 MiB)")
    endif()
  endif()
  return()
endif()

# The failures: the debugger line of the recorder is in the trace.
execute_process(COMMAND ${HOST} run ${recorder} RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE text)
string(FIND "${text}" "${EXPECT_DEBUG}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "no debugger line '${EXPECT_DEBUG}' (exit ${rc}):\n${text}")
endif()
if(CASE STREQUAL "unwritable")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the script did not run on without its recording (exit ${rc}):\n${text}")
  endif()
elseif(rc EQUAL 0)
  message(FATAL_ERROR "a recorder without its script made a script (exit 0):\n${text}")
endif()

# cmake "-DCOMMAND=program;arg;..." -DEXIT=<code> [-DOUT=<regex>] [-DERR=<regex>] -P expect_exit.cmake
# Runs the command and passes only when it exits with EXIT, its standard output
# matches OUT and its standard error matches ERR.
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(shown "exit ${code}\n--- stdout:\n${out}\n--- stderr:\n${err}")
if(NOT code STREQUAL "${EXIT}")
  message(FATAL_ERROR "expected exit ${EXIT}, got ${shown}")
endif()
if(DEFINED OUT AND NOT out MATCHES "${OUT}")
  message(FATAL_ERROR "stdout does not match '${OUT}': ${shown}")
endif()
if(DEFINED ERR AND NOT err MATCHES "${ERR}")
  message(FATAL_ERROR "stderr does not match '${ERR}': ${shown}")
endif()

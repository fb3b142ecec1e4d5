# cmake -DSOURCE=<dir> -DBINARY=<dir> -DCASE=<case> -DEXPECT=<regex> [-DBUILD=ON]
#       [-DTESTS=<regex>] [-DTOOLCHAIN=<file>] [-DZORV_SOURCE_DIR=<dir>] [-DZORV_HOST=<file>]
#       -P expect_failure.cmake
# Configures (and with BUILD, builds; with TESTS, runs the case's tests of that name)
# one case and passes only when that fails with output matching EXPECT.
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCASE=${CASE} -DZORV_SOURCE_DIR=${ZORV_SOURCE_DIR})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
if(ZORV_HOST)
  list(APPEND configure -DZORV_HOST=${ZORV_HOST})
endif()
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${configure} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed AND BUILD)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
if(NOT failed AND TESTS)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -R ${TESTS} --output-on-failure
                  RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
if(NOT failed)
  message(FATAL_ERROR "case ${CASE} succeeded; it should have failed with '${EXPECT}'")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(NOT flat MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} failed, but without '${EXPECT}':\n${output}")
endif()
message(STATUS "case ${CASE} failed as it should: '${CMAKE_MATCH_0}'")

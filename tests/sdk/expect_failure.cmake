# cmake -DSOURCE=<dir> -DBINARY=<dir> -DCASE=<case> -DEXPECT=<regex> [-DBUILD=ON]
#       [-DTOOLCHAIN=<file>] [-DZORV_SOURCE_DIR=<dir>] -P expect_failure.cmake
# Configures (and with BUILD, builds) one case and passes only when that fails with
# output matching EXPECT.
set(configure ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCASE=${CASE} -DZORV_SOURCE_DIR=${ZORV_SOURCE_DIR})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${configure} RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT failed AND BUILD)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE failed
                  OUTPUT_VARIABLE output ERROR_VARIABLE output)
endif()
if(NOT failed)
  message(FATAL_ERROR "case ${CASE} succeeded; it should have failed with '${EXPECT}'")
endif()
string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
if(NOT flat MATCHES "${EXPECT}")
  message(FATAL_ERROR "case ${CASE} failed, but without '${EXPECT}':\n${output}")
endif()
message(STATUS "case ${CASE} failed as it should: '${CMAKE_MATCH_0}'")

# cmake -DTOOL=<objdump> -DFILE=<dll> -P check_vector_code.cmake
# Fails unless FILE holds SSE2 byte comparisons (pcmpeqb): the command-path parse in
# its vector form, not the byte loop of a build without SSE2.
execute_process(COMMAND ${TOOL} -d ${FILE} OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} could not disassemble ${FILE}")
endif()
string(REGEX MATCHALL "\tpcmpeqb " found "${code}")
list(LENGTH found count)
if(count EQUAL 0)
  message(FATAL_ERROR "${FILE} has no SSE2 byte comparison: its parse is the byte loop")
endif()
message(STATUS "${FILE}: ${count} SSE2 byte comparisons")

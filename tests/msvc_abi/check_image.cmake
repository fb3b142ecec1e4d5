# cmake -DTOOL=<objdump> -DFILE=<dll> [-DGCC_RUNTIME=allowed] -P check_image.cmake
# Fails unless FILE has no TLS directory (with one, DisableThreadLibraryCalls fails) and,
# unless GCC_RUNTIME is allowed (a MinGW build), imports no GCC runtime DLL.
execute_process(COMMAND ${TOOL} -p ${FILE} OUTPUT_VARIABLE header RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} could not read ${FILE}")
endif()
if(NOT header MATCHES "Entry 9 00000000 00000000 Thread Storage Directory")
  string(REGEX MATCH "Entry 9 [^\n]*" tls "${header}")
  message(FATAL_ERROR "${FILE} has a TLS directory: ${tls}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${header}")
foreach(import IN LISTS imports)
  if(NOT GCC_RUNTIME STREQUAL "allowed" AND import MATCHES "libgcc|libstdc\\+\\+|libwinpthread")
    message(FATAL_ERROR "${FILE} imports a GCC runtime DLL: ${import}")
  endif()
endforeach()
message(STATUS "${FILE}: no TLS directory; imports ${imports}")

# cmake -DTOOL=<objdump> -DFILE=<dll> -P check_pe32.cmake
# Fails unless FILE is a 32-bit x86 PE image (a DLL).
execute_process(COMMAND ${TOOL} -p ${FILE} OUTPUT_VARIABLE header RESULT_VARIABLE failed)
# PE32 (not PE32+) has the optional-header magic 010b; the DLL flag sits in the
# characteristics.
if(failed OR NOT header MATCHES "file format pei-i386" OR NOT header MATCHES "Magic[ \t]+010b"
   OR NOT header MATCHES "\n[ \t]+DLL\n")
  message(FATAL_ERROR "${FILE} is not a 32-bit PE DLL:\n${header}")
endif()
message(STATUS "${FILE}: 32-bit PE DLL")

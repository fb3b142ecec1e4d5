# cmake -DTOOL=<objdump, dumpbin or nm> -DMODULE=<file> -DEXPECTED=<name> -P check_exports.cmake
# Fails unless the module exports exactly the one name EXPECTED.
execute_process(COMMAND ${TOOL} ${ARGS} ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} could not read ${MODULE}")
endif()
if(listing MATCHES "Ordinal/Name Pointer\\] Table\n(([ \t]+\\[[ 0-9]+\\] [^\n]*\n)*)")
  # PE: the rows of objdump -p's name pointer table.
  string(REGEX MATCHALL "\\] [^\n]+" rows "${CMAKE_MATCH_1}")
  list(TRANSFORM rows REPLACE "^\\] " "")
elseif(listing MATCHES "ordinal +hint +RVA +name\r?\n\r?\n(([ \t]+[0-9]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ [^\r\n]*\r?\n)*)")
  # PE, read by dumpbin /exports: "ORDINAL HINT RVA NAME" rows.
  string(REGEX MATCHALL "[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ [^\r\n]+" rows "${CMAKE_MATCH_1}")
  list(TRANSFORM rows REPLACE "^[0-9A-Fa-f]+ +[0-9A-Fa-f]+ +[0-9A-Fa-f]+ " "")
else()
  # ELF: nm -D --defined-only prints "ADDRESS TYPE NAME".
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(rows)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND rows ${name})
  endforeach()
endif()
if(NOT rows STREQUAL EXPECTED)
  message(FATAL_ERROR "${MODULE} exports [${rows}], expected exactly [${EXPECTED}]")
endif()
message(STATUS "${MODULE} exports exactly ${EXPECTED}")

# cmake -DTOOL=<objdump, dumpbin or nm> -DKIND=PE|ELF -DMODULE=<file> [-DDEMANGLER=<program>]
#       -P check_string_imports.cmake
# Fails unless every operation that MODULE imports from the string library is one that
# the platform's string library promises (ZorvStringContract.cmake): in the real host
# the module would not load otherwise. PE: the names imported from zorv_string.dll, read
# with objdump -p or dumpbin /imports. ELF: the undefined dynamic symbols naming the
# string library's types or functions, read with nm -D --undefined-only. DEMANGLER
# (c++filt, llvm-cxxfilt, llvm-undname) makes the refused names readable.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ZorvStringContract.cmake)
foreach(required TOOL KIND MODULE)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_string_imports: -D${required}=... is missing")
  endif()
endforeach()

if(KIND STREQUAL "PE")
  if(TOOL MATCHES "dumpbin")
    set(arguments /imports)
  else()
    set(arguments -p)
  endif()
else()
  set(arguments -D --undefined-only)
endif()
execute_process(COMMAND ${TOOL} ${arguments} ${MODULE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${TOOL} could not read ${MODULE}")
endif()

set(imported)
if(KIND STREQUAL "PE")
  # objdump -p: "DLL Name: zorv_string.dll", a header line, then "VMA HINT NAME" rows up
  # to an empty line. dumpbin /imports: the DLL's name alone on a line, four address
  # lines, an empty line, then "HINT NAME" rows up to an empty line.
  # (A module may import nothing of the string library.)
  if(TOOL MATCHES "dumpbin")
    if(listing MATCHES "\n[ \t]+zorv_string\\.dll\r?\n(([^\r\n]+\r?\n)*)\r?\n(([ \t]+[0-9A-Fa-f]+ [^\r\n]+\r?\n)*)")
      string(REGEX MATCHALL "[0-9A-Fa-f]+ [^\r\n]+" rows "${CMAKE_MATCH_3}")
      list(TRANSFORM rows REPLACE "^[0-9A-Fa-f]+ " "")
      list(APPEND imported ${rows})
    endif()
  elseif(listing MATCHES "DLL Name: zorv_string\\.dll\r?\n[^\n]*\n(([ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\r\n]+\r?\n)*)")
    string(REGEX MATCHALL "[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+[^\r\n]+" rows "${CMAKE_MATCH_1}")
    list(TRANSFORM rows REPLACE "^[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+" "")
    list(APPEND imported ${rows})
  endif()
  # objdump marks a name its header file declared as bound; only the name counts.
  list(TRANSFORM imported REPLACE "[ \t].*$" "")
else()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t0-9a-fA-F]*[A-Za-z] +" "" name "${line}")
    string(REGEX REPLACE "@.*$" "" name "${name}")
    if(name MATCHES "zorv_string")
      list(APPEND imported ${name})
    endif()
  endforeach()
endif()

zorv_string_contract_names(gcc_names GCC)
zorv_string_contract_names(msvc_names MSVC)
set(refusals)
foreach(name IN LISTS imported)
  if(name IN_LIST gcc_names OR name IN_LIST msvc_names)
    continue()
  endif()
  set(readable ${name})
  if(DEMANGLER)
    execute_process(COMMAND ${DEMANGLER} ${name} OUTPUT_VARIABLE demangled OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE demangle_failed)
    if(NOT demangle_failed AND demangled AND NOT demangled STREQUAL name)
      # As the headers spell them: the name and its parameters ("const char*" for
      # "char const*" or "char const *"), without llvm-undname's echo of the mangled
      # name, access, result and calling convention.
      string(REGEX REPLACE "^[^\n]*\n" "" readable "${demangled}")
      string(REGEX REPLACE "^.*(__thiscall|__cdecl|__stdcall) " "" readable "${readable}")
      string(REGEX REPLACE "(class|struct) " "" readable "${readable}")
      string(REGEX REPLACE "([A-Za-z_][A-Za-z_0-9:]*) const ?([*&])" "const \\1\\2" readable "${readable}")
      string(REPLACE ",unsigned" ", unsigned" readable "${readable}")
    endif()
  endif()
  list(APPEND refusals
       "${MODULE} imports ${readable}, which the platform's string library does not promise: the module would not load in the real host")
endforeach()
if(refusals)
  # Each line indented, so that CMake prints it as it stands, unwrapped.
  list(JOIN refusals "\n " shown)
  message(FATAL_ERROR " ${shown}")
endif()
list(LENGTH imported count)
message(STATUS "${MODULE} imports ${count} operations of the string library, each one it promises")

# cmake -DTOOL=<objdump> -DFILE=<module.dll> -DVERSION=<a.b.c.d> -DDESCRIPTION=<text>
#       [-DABI=msvc|gnu] -P check_module_image.cmake
# What a script module built by an author with the SDK must be, read from its file:
# a 32-bit PE DLL with no TLS directory, importing no GCC runtime DLL in the MSVC ABI
# (and C++ runtime functions of the platform's kind only there), exporting exactly
# load_zorv_client_script, holding the library's signature marker twice, and carrying
# the version block made from the module function's arguments (the fixed part's file
# and product version, the string table 080904b0 with the version text and the file
# description).
foreach(required TOOL FILE VERSION DESCRIPTION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "check_module_image: -D${required}=... is missing")
  endif()
endforeach()

# No TLS directory, and in the MSVC ABI no GCC runtime DLL: the in-tree DLLs' check.
if(NOT ABI STREQUAL "msvc")
  set(GCC_RUNTIME allowed)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/../msvc_abi/check_image.cmake)
if(NOT header MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)")
  message(FATAL_ERROR "${FILE} is not a 32-bit PE image")
endif()
if(ABI STREQUAL "msvc")
  if(header MATCHES "_ZN|__gxx_personality|_Unwind_")
    message(FATAL_ERROR "${FILE} imports names of GCC's ABI")
  endif()
endif()
if(NOT header MATCHES "Ordinal/Name Pointer\\] Table\n[ \t]+\\[[ 0-9]+\\] load_zorv_client_script\n\n")
  string(REGEX MATCH "Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" exports "${header}")
  message(FATAL_ERROR "${FILE} does not export exactly load_zorv_client_script:\n${exports}")
endif()

file(STRINGS ${FILE} markers
     REGEX "^ZORV_SIG,name=zorv_script_helper,type=LIB,version=[0-9.]+,date=[0-9/]+,author=[^,]+$")
list(LENGTH markers marker_count)
if(NOT marker_count EQUAL 2)
  message(FATAL_ERROR "${FILE} holds the signature marker ${marker_count} times, not twice: ${markers}")
endif()

# A text as the version block stores it: UTF-16LE, in hex.
function(utf16_hex text out_var)
  string(HEX "${text}" bytes)
  string(REGEX REPLACE "(..)" "\\100" wide "${bytes}")
  set(${out_var} ${wide} PARENT_SCOPE)
endfunction()
# A 32-bit number as hex of its little-endian bytes.
function(dword_hex high low out_var)
  math(EXPR value "(${high} << 16) | ${low}" OUTPUT_FORMAT HEXADECIMAL)
  string(REGEX REPLACE "^0x" "" value "${value}")
  string(LENGTH "${value}" digits)
  math(EXPR pad "8 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" swapped "${zeros}${value}")
  set(${out_var} ${swapped} PARENT_SCOPE)
endfunction()

file(READ ${FILE} image HEX)
string(REPLACE "." ";" numbers "${VERSION}")
list(GET numbers 0 major)
list(GET numbers 1 minor)
list(GET numbers 2 patch)
list(GET numbers 3 build)
dword_hex(${major} ${minor} version_ms)
dword_hex(${patch} ${build} version_ls)
# VS_FIXEDFILEINFO: signature, structure version, file version (MS, LS), product version.
set(fixed "bd04effe00000100${version_ms}${version_ls}${version_ms}${version_ls}")
if(NOT image MATCHES "${fixed}")
  message(FATAL_ERROR "${FILE} has no fixed version part for ${VERSION}")
endif()
string(REPLACE "." ", " version_text "${VERSION}")
foreach(text "080904b0" "FileVersion" "${version_text}" "FileDescription" "${DESCRIPTION}")
  utf16_hex("${text}" wide)
  if(NOT image MATCHES "${wide}")
    message(FATAL_ERROR "${FILE}'s version block lacks \"${text}\"")
  endif()
endforeach()
message(STATUS "${FILE}: PE32, no TLS directory, one export, the marker twice, version ${VERSION}; ${imports}")

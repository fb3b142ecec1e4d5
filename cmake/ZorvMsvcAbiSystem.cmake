# What every toolchain of the platform compiler's ABI (the MSVC ABI) on this machine
# shares, included by toolchain-msvc-abi.cmake (clang with --target) and
# toolchain-msvc-abi-clang-cl.cmake (clang-cl): the target, Wine's C runtime and
# Windows headers and its i386 import libraries, libc++'s headers, and the runtime
# layer's headers, which stand in for the platform compiler's own (new.h,
# vcruntime_exception.h, ...). A C++ runtime of the platform compiler's kind comes from
# the runtime layer (zorv_msvc_runtime), which every target links: in this tree by
# the project, in an installed SDK by the ZorvScript package.
#
# Sets ZORV_MSVC_ABI, ZORV_MSVC_ABI_SYSTEM_INCLUDES (the list of system header folders,
# in search order) and ZORV_MSVC_ABI_DEFINES; the toolchain file spells them in its
# compiler's syntax with zorv_msvc_abi_flags.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORV_MSVC_ABI ON)

set(ZORV_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "Wine's msvcrt and windows headers")
set(ZORV_WINE_LIBRARIES /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH "Wine's i386 import libraries")
set(ZORV_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++ headers")

# The runtime layer's headers: beside this file in the source tree, under include/ in
# an installed SDK (this file is in <prefix>/lib/cmake/ZorvScript there).
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../platform/msvc_runtime/include)
  get_filename_component(ZORV_MSVC_RUNTIME_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../platform/msvc_runtime/include ABSOLUTE)
else()
  get_filename_component(ZORV_MSVC_RUNTIME_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/../../../include/zorv/msvc_runtime ABSOLUTE)
endif()

# libc++ before the C runtime's headers (its <stdlib.h> and the like wrap those), the
# runtime layer's before libc++'s (they stand in for what libc++ expects of the
# platform compiler's runtime).
set(ZORV_MSVC_ABI_SYSTEM_INCLUDES ${ZORV_MSVC_RUNTIME_INCLUDE} ${ZORV_LIBCXX_INCLUDE}
                                  ${ZORV_WINE_INCLUDE}/msvcrt ${ZORV_WINE_INCLUDE}/windows)
# _UCRT: the C runtime is ucrtbase.dll. _CRTIMP empty: the C runtime's functions are
# called through the import libraries' thunks, so that atexit, which each module keeps
# for itself, is not taken from the DLL.
set(ZORV_MSVC_ABI_DEFINES _UCRT _CRTIMP=)

# Reads any PE file; the export and image checks use it.
set(CMAKE_OBJDUMP i686-w64-mingw32-objdump)
# The toolchain has no start-up objects of its own, so test programs cannot be linked
# before the project provides them.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# No runtime library flags: the runtime support is the runtime layer's.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
# The libraries every target links: the C runtime and kernel32 of Wine's import
# libraries, in place of CMake's list for the platform. Cache entries, set over any
# earlier one (a build folder made before keeps CMake's list there), which CMake's own
# then leaves alone; a plain variable would be dropped under the policies of a project
# whose cmake_minimum_required is below 3.21 (CMP0126).
set(CMAKE_C_STANDARD_LIBRARIES "${ZORV_WINE_LIBRARIES}/libucrtbase.a ${ZORV_WINE_LIBRARIES}/libkernel32.a"
    CACHE STRING "The libraries that every C target links" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}"
    CACHE STRING "The libraries that every C++ target links" FORCE)

# zorv_msvc_abi_flags(<include option> <define option> <out-var>): the system header
# folders and the definitions above as one command line, each folder after
# <include option> ("-isystem ", "-imsvc ") and each definition after <define option>.
function(zorv_msvc_abi_flags include_option define_option out_var)
  list(TRANSFORM ZORV_MSVC_ABI_SYSTEM_INCLUDES PREPEND "${include_option}" OUTPUT_VARIABLE includes)
  list(TRANSFORM ZORV_MSVC_ABI_DEFINES PREPEND "${define_option}" OUTPUT_VARIABLE defines)
  list(JOIN defines " " defines)
  list(JOIN includes " " includes)
  set(${out_var} "${defines} ${includes}" PARENT_SCOPE)
endfunction()

# Cross build for 32-bit Windows in the platform compiler's ABI (the MSVC ABI) with
# clang-cl-14, the platform compiler's command line, and lld-link-14, its linker's:
# CMake takes the platform compiler's path (MSVC is true), as it does for an author on
# Windows with the platform's own tools. What it shares with the clang toolchain is in
# ZorvMsvcAbiSystem.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/ZorvMsvcAbiSystem.cmake)

set(CMAKE_C_COMPILER clang-cl-14)
set(CMAKE_CXX_COMPILER clang-cl-14)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-lib-14)
set(CMAKE_MT llvm-mt-14)

zorv_msvc_abi_flags("-imsvc " "/D" zorv_system)
# SSE2, the platform compiler's default for 32-bit code; libc++'s headers in place of
# the platform's C++ library.
set(CMAKE_C_FLAGS_INIT "/arch:SSE2 /clang:-nostdinc++ ${zorv_system}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
# No default libraries (the objects name the platform's), no SafeSEH table (Wine's
# import libraries have none) and no manifest.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/nodefaultlib /safeseh:no /manifest:no")
endforeach()

# Cross build for 32-bit Windows in the platform compiler's ABI (the MSVC ABI) with
# clang-14's GNU-style driver targeting i686-pc-windows-msvc, lld-link-14 and
# llvm-rc-14; what it shares with the clang-cl toolchain is in ZorvMsvcAbiSystem.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/ZorvMsvcAbiSystem.cmake)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-ar-14)

zorv_msvc_abi_flags("-isystem " "-D" zorv_system)
# SSE2, as the platform's own compiler assumes by default for 32-bit code.
set(CMAKE_C_FLAGS_INIT "-msse2 -nostdinc++ ${zorv_system}")
set(CMAKE_CXX_FLAGS_INIT "${CMAKE_C_FLAGS_INIT}")
# Link with lld-link, no default libraries (the compiler names the platform's), and no
# SafeSEH table: Wine's import libraries have none. The compile flags that reach the
# link step unused are not worth a warning.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld-link -Qunused-arguments -Xlinker /nodefaultlib -Xlinker /safeseh:no")
endforeach()

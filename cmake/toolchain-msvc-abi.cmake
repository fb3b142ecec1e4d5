# Cross build for 32-bit Windows in the platform compiler's ABI (the MSVC ABI): clang-14
# targeting i686-pc-windows-msvc, lld-link-14 and llvm-rc-14, over Wine's C runtime and
# Windows headers and Wine's i386 import libraries. The C++ runtime support that the
# platform compiler would bring comes from platform/msvc_runtime (ZORV_MSVC_ABI), and
# the C++ library headers from libc++ (header-only parts).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ZORV_MSVC_ABI ON)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET i686-pc-windows-msvc)
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-ar-14)
# Reads any PE file; the export and image checks use it.
set(CMAKE_OBJDUMP i686-w64-mingw32-objdump)

# The toolchain has no start-up objects of its own, so test programs cannot be linked
# before the project provides them.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(ZORV_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "Wine's msvcrt and windows headers")
set(ZORV_WINE_LIBRARIES /usr/lib/i386-linux-gnu/wine/i386-windows CACHE PATH "Wine's i386 import libraries")
set(ZORV_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++ headers")

# _UCRT: the C runtime is ucrtbase.dll. _CRTIMP empty: the C runtime's functions are called through the import libraries'
# thunks, so that atexit, which each module keeps for itself, is not taken from the DLL.
set(zorv_system_headers "-nostdinc++ -D_UCRT -D_CRTIMP= -isystem ${ZORV_LIBCXX_INCLUDE} -isystem ${ZORV_WINE_INCLUDE}/msvcrt -isystem ${ZORV_WINE_INCLUDE}/windows")
# SSE2, as the platform's own compiler assumes by default for 32-bit code.
set(CMAKE_C_FLAGS_INIT "-msse2 ${zorv_system_headers}")
set(CMAKE_CXX_FLAGS_INIT "-msse2 ${zorv_system_headers}")
# No runtime library flags: the runtime support is the project's own.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
# Link with lld-link, no default libraries (the compiler names the platform's), and no
# SafeSEH table: Wine's import libraries have none. The compile flags that reach the
# link step unused are not worth a warning.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-fuse-ld=lld-link -Qunused-arguments -Xlinker /nodefaultlib -Xlinker /safeseh:no")
endforeach()
set(CMAKE_C_STANDARD_LIBRARIES "${ZORV_WINE_LIBRARIES}/libucrtbase.a ${ZORV_WINE_LIBRARIES}/libkernel32.a")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")

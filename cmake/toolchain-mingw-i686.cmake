# Cross build for 32-bit Windows with MinGW-w64 (posix threads variant: the win32
# variant lacks std::mutex, which GoogleTest needs).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Packages are looked for in the sysroot and, for SDKs installed anywhere else
# (CMAKE_PREFIX_PATH), outside it too.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Every 32-bit Windows the modules are for runs on a CPU with SSE2, and the platform's
# own compiler assumes it by default: the vector paths of the code are the ones that
# ship (and the ones the tests under Wine run).
set(CMAKE_C_FLAGS_INIT "-msse2")
set(CMAKE_CXX_FLAGS_INIT "-msse2")

// Import/export decoration of the string library. The library is a shared library
// of its own (a DLL on Windows); its own sources define ZORV_STRING_BUILDING.
#pragma once

#if defined(_WIN32)
#  if defined(ZORV_STRING_BUILDING)
#    define ZORV_STRING_API __declspec(dllexport)
#  else
#    define ZORV_STRING_API __declspec(dllimport)
#  endif
#else
#  define ZORV_STRING_API __attribute__((visibility("default")))
#endif

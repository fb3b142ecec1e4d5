// Import/export decoration of the string library's operations. The library is a shared
// library of its own (a DLL on Windows); its own sources define ZORV_STRING_BUILDING. A
// build whose exports an export definition file (Windows) or a version script lists
// defines ZORV_STRING_LISTED_EXPORTS as well, so that exactly the listed names go out.
#pragma once

#if defined(_WIN32)
#  if defined(ZORV_STRING_BUILDING) && defined(ZORV_STRING_LISTED_EXPORTS)
#    define ZORV_STRING_API
#  elif defined(ZORV_STRING_BUILDING)
#    define ZORV_STRING_API __declspec(dllexport)
#  else
#    define ZORV_STRING_API __declspec(dllimport)
#  endif
#else
#  define ZORV_STRING_API __attribute__((visibility("default")))
#endif

// The script library's signature marker and its version.
//
// Every module built on the framework holds the marker twice in its initialised data:
// the framework's own copy and the copy that ZORV_SCRIPT_MODULE puts into the script's
// source. No code reads either; ZORV_SIGNATURE_MARKER(name) defines one copy, with C
// linkage, and keeps it in the image although nothing refers to it.
#pragma once

#define ZORV_SCRIPT_HELPER_VERSION "4.8.6.0"
#define ZORV_SCRIPT_HELPER_SIGNATURE                                              \
  "ZORV_SIG,name=zorv_script_helper,type=LIB,version=" ZORV_SCRIPT_HELPER_VERSION \
  ",date=16/06/2017,"                                                             \
  "author=PanelScriptTeam"

#if defined(_MSC_VER)
// The platform compiler (and clang in its ABI) keeps what the linker is told to include,
// by its symbol.
#  if defined(_M_IX86)
#    define ZORV_SYMBOL_PREFIX "_"
#  else
#    define ZORV_SYMBOL_PREFIX ""
#  endif
#  define ZORV_SIGNATURE_MARKER(name)                                            \
    __pragma(comment(linker, "/include:" ZORV_SYMBOL_PREFIX #name)) extern "C" { \
      char name[] = ZORV_SCRIPT_HELPER_SIGNATURE;                                \
    }
#else
#  define ZORV_SIGNATURE_MARKER(name)                                 \
    extern "C" {                                                      \
    __attribute__((used)) char name[] = ZORV_SCRIPT_HELPER_SIGNATURE; \
    }
#endif

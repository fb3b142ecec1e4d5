// The script library's signature marker and its version.
//
// Every module built on the framework holds the marker twice in its initialised data:
// the framework's own copy and the copy that ZORV_SCRIPT_MODULE puts into the script's
// source. No code reads either; ZORV_KEEP keeps them in the image.
#pragma once

#define ZORV_SCRIPT_HELPER_VERSION "4.8.6.0"
#define ZORV_SCRIPT_HELPER_SIGNATURE                                              \
  "ZORV_SIG,name=zorv_script_helper,type=LIB,version=" ZORV_SCRIPT_HELPER_VERSION \
  ",date=16/06/2017,"                                                             \
  "author=PanelScriptTeam"

// Keeps a definition that nothing references in the module image.
#define ZORV_KEEP __attribute__((used))

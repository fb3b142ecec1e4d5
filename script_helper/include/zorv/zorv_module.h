// ZORV_SCRIPT_MODULE(ClassName): what a script module holds as a whole, written once at
// file scope in one source of the module. It defines:
//   - the module's only export, load_zorv_client_script(host, path), which allocates
//     ClassName(host, path) and returns it; the host owns the object and destroys it
//     through the first table entry. A failed allocation, or a failure inside the
//     constructor, propagates out of the export to the host;
//   - on Windows the module entry, DllMain: it turns off the thread attach and detach
//     notices when the process attaches and reports success for every notice;
//   - the script's copy of the library's signature marker.
// ClassName derives from zorv_script_helper and is constructible from
// (zorv_client_callback* host, const char* path); `host` may be null, `path` is the
// NUL-terminated text the host passed (the base copies it).
#pragma once

#include <type_traits>

#include <zorv/zorv_client_callback.h>
#include <zorv/zorv_script_helper.h>
#include <zorv/zorv_signature.h>

#if defined(_WIN32)
// The work of a module's DllMain: DisableThreadLibraryCalls(module) on process attach.
// Always 1 (success).
int zorv_module_entry(void* module, unsigned long reason) noexcept;

#  define ZORV_MODULE_ENTRY_POINT                                                 \
    extern "C" int __stdcall DllMain(void* module, unsigned long reason, void*) { \
      return zorv_module_entry(module, reason);                                   \
    }
#else
#  define ZORV_MODULE_ENTRY_POINT
#endif

#define ZORV_SCRIPT_MODULE(ClassName)                                                                     \
  static_assert(std::is_base_of<zorv_script_helper, ClassName>::value,                                    \
                #ClassName " must derive from zorv_script_helper");                                       \
  ZORV_SIGNATURE_MARKER(zorv_script_signature)                                                            \
  ZORV_MODULE_ENTRY_POINT                                                                                 \
  extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, \
                                                                              const char* path) {         \
    return new ClassName(host, path);                                                                     \
  }

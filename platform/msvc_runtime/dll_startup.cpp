// The start-up of a DLL built in the platform compiler's ABI with this runtime layer:
// the linker's default DLL entry point. On process attach it runs the module's global
// constructors (the compiler lists them in .CRT$XCU, between the markers below), then
// the module's DllMain; on process detach DllMain first, then the functions the module
// registered with atexit (its global destructors among them), latest first. The
// atexit list is the module's own, so it runs when the module is unloaded.
#include "startup.h"

extern "C" int __stdcall DllMain(void* module, unsigned long reason, void* reserved);

extern "C" int __stdcall _DllMainCRTStartup(void* module, unsigned long reason, void* reserved) {
    constexpr unsigned long kProcessAttach = 1;
    constexpr unsigned long kProcessDetach = 0;
    if (reason == kProcessAttach) {
        if (!zorv_runtime::startModule()) return 0;
        const int attached = DllMain(module, reason, reserved);
        if (!attached) zorv_runtime::stopModule();
        return attached;
    }
    const int result = DllMain(module, reason, reserved);
    if (reason == kProcessDetach) zorv_runtime::stopModule();
    return result;
}

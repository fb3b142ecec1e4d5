#include <zorv/zorv_module.h>

#if defined(_WIN32)
// Declared here rather than through <windows.h>, which not every Windows toolchain of
// this project can compile (Wine's headers in the MSVC ABI).
extern "C" __declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void* module);

int zorv_module_entry(void* module, unsigned long reason) noexcept {
    constexpr unsigned long kProcessAttach = 1;  // DLL_PROCESS_ATTACH
    if (reason == kProcessAttach) DisableThreadLibraryCalls(module);
    return 1;
}
#endif

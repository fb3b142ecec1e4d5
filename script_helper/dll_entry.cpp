#include <zorv/zorv_module.h>

#if defined(_WIN32)
#  include <windows.h>

int zorv_module_entry(void* module, unsigned long reason) noexcept {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(static_cast<HMODULE>(module));
    return TRUE;
}
#endif

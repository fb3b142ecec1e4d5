// The module's boundary: its only export and, on Windows, its entry point.
#include "panel_script.h"

#if defined(_WIN32)
#  include <windows.h>

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(module);
    return TRUE;
}
#endif

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host,
                                                                            const char* path) {
    return new PanelScript(host, path);
}

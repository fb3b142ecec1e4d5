// DisableThreadLibraryCalls succeeds in a script module's entry: a thread that the
// host starts after the load brings no notice to the module, while the same thread
// does reach a control module that turns nothing off.
#include "abi_check.h"
#include "msvc_host.h"
#include "windows_api.h"

namespace {

unsigned long __stdcall idle(void*) { return 0; }

// Loads `name`, runs one thread to its end, and returns the module's count of thread
// notices, which its parent command answers (-1 when the module cannot be asked).
int noticesAfterOneThread(const char* name) {
    void* module = LoadLibraryA(name);
    if (!ABI_CHECK(module != nullptr)) return -1;
    void* load = GetProcAddress(module, "load_zorv_client_script");
    if (!ABI_CHECK(load != nullptr)) return -1;
    msvc_host* host = msvc_host_create();
    void* script = msvc_host_load(host, load, "");
    void* thread = CreateThread(nullptr, 0, idle, nullptr, 0, nullptr);
    ABI_CHECK(thread != nullptr);
    ABI_CHECK(WaitForSingleObject(thread, 10000) == 0);
    CloseHandle(thread);
    const int notices = msvc_host_parent_number(script, "notices");
    ABI_CHECK(notices >= 0);
    msvc_host_delete(script);
    msvc_host_free(host);
    FreeLibrary(module);
    return notices;
}

}  // namespace

int main() {
    ABI_CHECK(noticesAfterOneThread(ZORV_CONTROL_PROBE) > 0);
    ABI_CHECK(noticesAfterOneThread(ZORV_SCRIPT_PROBE) == 0);
    return ABI_RESULT();
}

// A failed allocation inside a module of the MSVC ABI reaches a host of that ABI as
// std::bad_alloc, with nothing of the failed call left allocated: the fault module's
// own operator new fails the N-th allocation on request (the parse's copy of the
// command path, then the reply buffer) and counts the blocks alive.
#include <initializer_list>
#include <new>

#include "abi_check.h"
#include "host_payloads.h"
#include "msvc_host.h"
#include "windows_api.h"

namespace {

// The module's live blocks, as its parent command "live" reports them.
int liveBlocks(void* script) { return msvc_host_parent_number(script, "live"); }

}  // namespace

int main() {
    void* module = LoadLibraryA(ZORV_FAULT_MODULE);
    if (!ABI_CHECK(module != nullptr)) return ABI_RESULT();
    void* load = GetProcAddress(module, "load_zorv_client_script");
    if (!ABI_CHECK(load != nullptr)) return ABI_RESULT();
    msvc_host* host = msvc_host_create();
    void* script = msvc_host_load(host, load, "");

    const int baseline = liveBlocks(script);
    ABI_CHECK(baseline > 0);  // the script object itself
    // Longer than the framework's local copy of a command path (256 bytes), so that the
    // parse takes a heap block.
    char path[300] = "first.";
    for (unsigned int at = 6; at + 1 < sizeof path; ++at) path[at] = 'p';
    for (int failing : {1, 2}) {
        msvc_host_notify(script, integerPayload(failing), 7);
        bool caught = false;
        try {
            msvc_host_notify(script, path, 3);
        } catch (const std::bad_alloc& failure) {
            caught = abi_check::sameText(failure.what(), "bad allocation");
        }
        ABI_CHECK(caught);
        msvc_host_notify(script, integerPayload(0), 7);
        ABI_CHECK(liveBlocks(script) == baseline);
    }

    char* reply = msvc_host_notify(script, path, 3);
    ABI_CHECK_TEXT(reply, "reply:first");
    if (reply) msvc_host_notify(script, reply, 5);
    ABI_CHECK(liveBlocks(script) == baseline);
    msvc_host_delete(script);
    ABI_CHECK(msvc_host_command_count(host) == 1);
    ABI_CHECK_TEXT(msvc_host_command(host, 0), "AS");
    msvc_host_free(host);
    ABI_CHECK(FreeLibrary(module) != 0);
    return ABI_RESULT();
}

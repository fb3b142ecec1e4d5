// The panel script's DLL of the MSVC ABI driven by a host of that ABI: the two-entry
// table, deletion through the host's own declaration of the interface, and the whole
// traffic of the panel script.
#include <initializer_list>

#include "abi_check.h"
#include "msvc_host.h"
#include "windows_api.h"

namespace {

void checkCommands(msvc_host* host, const char* const* expected, int count) {
    ABI_CHECK(msvc_host_command_count(host) == count);
    for (int i = 0; i < count && i < msvc_host_command_count(host); ++i) {
        ABI_CHECK_TEXT(msvc_host_command(host, i), expected[i]);
    }
}

}  // namespace

int main() {
    void* module = LoadLibraryA(ZORV_PANEL_MODULE);
    if (!ABI_CHECK(module != nullptr)) return ABI_RESULT();
    void* load = GetProcAddress(module, "load_zorv_client_script");
    if (!ABI_CHECK(load != nullptr)) return ABI_RESULT();

    msvc_host* host = msvc_host_create();
    msvc_host_set_tg_reply(host, "text=ABC");
    void* script = msvc_host_load(host, load, "");
    const char* const startUp[] = {"PS '1' 'p1.zorv_ui'", "RR 15 1 12", "RP 15 1 12", "IR 6 1 3", "IP 6 1 3"};
    checkCommands(host, startUp, 5);

    ABI_CHECK(msvc_host_press(script, "1", "112") == nullptr);
    ABI_CHECK(msvc_host_status(script, 15, 1, "X") == nullptr);
    ABI_CHECK(msvc_host_status(script, 15, 2, "Y") == nullptr);
    ABI_CHECK(msvc_host_press(script, "2", "111") == nullptr);
    char parent[] = "a.b=c";
    ABI_CHECK(msvc_host_notify(script, parent, 3) == nullptr);  // NOTIFY_PARENT: no reply
    int unread = 0;
    for (int kind : {4, 6, 7, 0, 8, -1}) ABI_CHECK(msvc_host_notify(script, &unread, kind) == nullptr);
    msvc_host_delete(script);  // entry 0 with bit 0, through the header's virtual destructor
    const char* const traffic[] = {"PS '1' 'p1.zorv_ui'",
                                   "RR 15 1 12",
                                   "RP 15 1 12",
                                   "IR 6 1 3",
                                   "IP 6 1 3",
                                   "TG '1' '121' 'text'",
                                   "IW 6 'ABC' 2 0",
                                   "TP 'text=X' '1' '215'",
                                   "TP 'text=Y' '1' '216'",
                                   "AS"};
    checkCommands(host, traffic, 10);
    ABI_CHECK(msvc_host_buffers_out(host) == 1);
    ABI_CHECK(msvc_host_buffers_back(host) == 1);
    msvc_host_free(host);

    // Entry 0 without bit 0 destroys the script and gives back its address, unfreed.
    msvc_host* second = msvc_host_create();
    void* kept = msvc_host_load(second, load, "PATH");
    ABI_CHECK(msvc_host_command_count(second) == 5);
    ABI_CHECK_TEXT(msvc_host_command(second, 0), "PS '1' 'PATH/p1.zorv_ui'");
    ABI_CHECK(msvc_host_destroy_in_place(kept) == kept);
    ABI_CHECK(msvc_host_command_count(second) == 6);
    ABI_CHECK_TEXT(msvc_host_command(second, 5), "AS");
    msvc_host_free(second);

    ABI_CHECK(FreeLibrary(module) != 0);
    return ABI_RESULT();
}

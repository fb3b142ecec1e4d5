// A module that never returns from an integer event (kind 7), for the call time-out of
// zorv-host serve: its process is ended and the server answers on.
#include <chrono>
#include <thread>

#include <zorv/zorv_client_callback.h>

#include "shown_panel_script.h"

namespace {

char* hangOnAnInteger(void*, int kind) {
    for (;;) {
        if (kind != NOTIFY_INTEGER) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

}  // namespace

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char*) {
    return new shown_panel_script(host, hangOnAnInteger);
}

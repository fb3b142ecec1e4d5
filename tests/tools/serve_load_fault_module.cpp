// A module whose load fails on demand, for the tests of a failed Load again in
// zorv-host serve. The script path it is given names a file: when the file holds
// "crash", "null" or "hang", the load crashes, returns null or never returns; else
// the script starts and shows p1.zorv_ui in panel 1. An integer event crashes it, so
// that a test can lose the process and then try Load again.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <zorv/zorv_client_callback.h>

#include "shown_panel_script.h"

namespace {

void crash() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

char* crashOnAnInteger(void*, int kind) {
    if (kind == NOTIFY_INTEGER) crash();
    return nullptr;
}

// The first word of the file at `path`, or "" when there is none.
void faultNamed(const char* path, char (&word)[16]) {
    word[0] = '\0';
    if (!path) return;
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return;
    const std::size_t got = std::fread(word, 1, sizeof word - 1, file);
    std::fclose(file);
    word[got] = '\0';
    word[std::strcspn(word, " \r\n")] = '\0';
}

}  // namespace

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host, const char* path) {
    char fault[16];
    faultNamed(path, fault);
    if (std::strcmp(fault, "crash") == 0) crash();
    if (std::strcmp(fault, "null") == 0) return nullptr;
    if (std::strcmp(fault, "hang") == 0) {
        for (;;) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return new shown_panel_script(host, crashOnAnInteger);
}

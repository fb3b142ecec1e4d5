/*
 * Many taps share one hook on the system: the first tap to enter the table installs it, the last
 * to leave takes it out, and hear() hands what it brings to the taps in the table. The hook comes
 * in two forms, chosen when compiling, behind the same tapSystem and untapSystem.
 */
#include "debug_tap.h"

#include <cstdint>
#include <cstring>

#include "zorv_debug_output.h"

namespace {

// The living taps.
constexpr int kMostTaps = 64;
debug_tap* taps[kMostTaps] = {};
int tapCount = 0;

void tapSystem();
void untapSystem();

}  // namespace

// A message as the host's capture takes it: without the NULs its length counts.
void debug_tap::hear(const char* text, std::size_t length) {
    if (tapCount == 0) return;
    try {
        std::string message(text, length);
        while (!message.empty() && message.back() == '\0') message.pop_back();
        for (int k = 0; k < tapCount; ++k) taps[k]->onMessage_(taps[k]->context_, message);
    } catch (...) {
        // Inside the writer's call nothing may unwind; a message without memory is lost.
    }
}

debug_tap::debug_tap(listener onMessage, void* context) : onMessage_(onMessage), context_(context) {
    if (tapCount == kMostTaps) return;  // beyond them, a recorder hears no debugger lines
    taps[tapCount++] = this;
    if (tapCount == 1) tapSystem();
}

debug_tap::~debug_tap() {
    // A tap turned away by the full table is not found here, and so leaves the table and the hook
    // alone.
    for (int k = 0; k < tapCount; ++k) {
        if (taps[k] != this) continue;
        // The last tap fills the gap, so order is not kept: A, B, C without A becomes C, B.
        taps[k] = taps[--tapCount];
        if (tapCount == 0) untapSystem();
        return;
    }
}

#if defined(_WIN32)

namespace {

// Laid over the system's own EXCEPTION_RECORD, so the order and types of the fields must stay as
// they are.
struct exception_record_view {
    unsigned long code;
    unsigned long flags;
    void* next;
    void* address;
    unsigned long parameterCount;
    std::uintptr_t parameters[15];
};
struct exception_pointers_view {
    exception_record_view* record;
    void* context;
};
using vectored_handler = long(__stdcall*)(exception_pointers_view*);

constexpr unsigned long kDebugPrint = 0x40010006ul;  // DBG_PRINTEXCEPTION_C
constexpr long kContinueSearch = 0;                  // EXCEPTION_CONTINUE_SEARCH

}  // namespace

extern "C" {
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(unsigned long first, vectored_handler handler);
__declspec(dllimport) unsigned long __stdcall RemoveVectoredExceptionHandler(void* handle);
}

namespace {

long __stdcall onException(exception_pointers_view* pointers) {
    const exception_record_view* record = pointers->record;
    if (record->code == kDebugPrint && record->parameterCount >= 2) {
        // The first parameter is the length with the closing NUL, the second the text's address:
        // "hi" arrives as 3 bytes, and hear() drops the last.
        debug_tap::hear(reinterpret_cast<const char*>(record->parameters[1]),
                        static_cast<std::size_t>(record->parameters[0]));
    }
    return kContinueSearch;
}

void* handler = nullptr;

void tapSystem() { handler = AddVectoredExceptionHandler(1, onException); }

void untapSystem() {
    if (handler) RemoveVectoredExceptionHandler(handler);
    handler = nullptr;
}

}  // namespace

#else

namespace {

zorv_debug_sink passedOn = nullptr;  // the sink the tap stands in front of

void onMessage(const char* text) {
    debug_tap::hear(text, std::strlen(text));
    if (passedOn) passedOn(text);
}

void tapSystem() { passedOn = zorv_set_debug_sink(onMessage); }

void untapSystem() {
    // Puts back the sink found at the start, whatever sink is in place by now.
    zorv_set_debug_sink(passedOn);
    passedOn = nullptr;
}

}  // namespace

#endif

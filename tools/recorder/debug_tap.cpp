#include "debug_tap.h"

#include <cstdint>

#include "zorv_debug_output.h"

namespace {

debug_tap::listener activeListener = nullptr;
void* activeContext = nullptr;

// A message as the host's capture takes it: without the NULs its length counts.
void hear(const char* text, std::size_t length) {
    if (!activeListener) return;
    try {
        std::string message(text, length);
        while (!message.empty() && message.back() == '\0') message.pop_back();
        activeListener(activeContext, message);
    } catch (...) {
        // Inside the writer's call nothing may unwind; a message without memory is lost.
    }
}

}  // namespace

#if defined(_WIN32)

namespace {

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

long __stdcall onException(exception_pointers_view* info) {
    const exception_record_view* record = info->record;
    if (record->code == kDebugPrint && record->parameterCount >= 2) {
        hear(reinterpret_cast<const char*>(record->parameters[1]), static_cast<std::size_t>(record->parameters[0]));
    }
    return kContinueSearch;
}

}  // namespace

extern "C" {
__declspec(dllimport) void* __stdcall AddVectoredExceptionHandler(unsigned long first, vectored_handler handler);
__declspec(dllimport) unsigned long __stdcall RemoveVectoredExceptionHandler(void* handle);
}

debug_tap::debug_tap(listener onMessage, void* context) {
    activeListener = onMessage;
    activeContext = context;
    previous_ = AddVectoredExceptionHandler(1, onException);
}

debug_tap::~debug_tap() {
    if (previous_) RemoveVectoredExceptionHandler(previous_);
    activeListener = nullptr;
}

#else

#  include <cstring>

namespace {

zorv_debug_sink passedOn = nullptr;

void onMessage(const char* text) {
    hear(text, std::strlen(text));
    if (passedOn) passedOn(text);
}

}  // namespace

debug_tap::debug_tap(listener onMessage_, void* context) {
    activeListener = onMessage_;
    activeContext = context;
    passedOn = zorv_set_debug_sink(onMessage);
    previous_ = reinterpret_cast<void*>(passedOn);
}

debug_tap::~debug_tap() {
    zorv_set_debug_sink(reinterpret_cast<zorv_debug_sink>(previous_));
    activeListener = nullptr;
    passedOn = nullptr;
}

#endif

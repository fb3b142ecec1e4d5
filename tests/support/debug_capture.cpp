/*
 * Installs a hook for debugger output in the constructor and takes it out in the destructor. In
 * between, the hook passes each message to record, which appends it to the object active_ points
 * at. The hook is a plain function with no object of its own, so that static pointer is its way to
 * the capture.
 */
#include "debug_capture.h"

#include "zorv_debug_output.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

debug_capture* debug_capture::active_ = nullptr;

void debug_capture::record(const char* text) {
    if (active_) active_->messages_.emplace_back(text);
}

#if defined(_WIN32)

namespace {

LONG CALLBACK onDebugPrint(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // A vectored handler is called for exceptions of the whole process, so those other than a
    // debug print go on to the next handler.
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    std::string message(text, length);
    while (!message.empty() && message.back() == '\0') message.pop_back();  // the length counts the NUL
    debug_capture::record(message.c_str());
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

debug_capture::debug_capture() : previous_(AddVectoredExceptionHandler(1, onDebugPrint)) { active_ = this; }

debug_capture::~debug_capture() {
    active_ = nullptr;
    RemoveVectoredExceptionHandler(previous_);
}

#else

debug_capture::debug_capture() : previous_(reinterpret_cast<void*>(zorv_set_debug_sink(record))) { active_ = this; }

debug_capture::~debug_capture() {
    active_ = nullptr;
    zorv_set_debug_sink(reinterpret_cast<zorv_debug_sink>(previous_));
}

#endif

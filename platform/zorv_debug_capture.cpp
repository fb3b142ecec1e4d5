/*
 * Routes each debug message to the live capture through a static pointer, since neither the
 * exception handler nor the sink is handed an object. Both platform paths end in record, which
 * stores a copy and then passes that copy to the listener. Construction hooks the output before
 * setting the pointer and destruction clears it before unhooking, so a message in between is
 * dropped.
 */
#include "zorv_debug_capture.h"

#include "zorv_debug_output.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

zorv_debug_capture* zorv_debug_capture::active_ = nullptr;

void zorv_debug_capture::record(const char* text) noexcept {
    if (!active_) return;
    // This runs inside the writer's call (on Windows inside exception dispatch, where
    // nothing may unwind): a message that cannot be stored is counted, not thrown.
    try {
        active_->messages_.emplace_back(text);
        if (active_->listener_) active_->listener_(active_->messages_.back());
    } catch (...) {
        ++active_->lost_;
    }
}

#if defined(_WIN32)

namespace {

LONG CALLBACK onDebugPrint(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    const auto length = static_cast<std::size_t>(record->ExceptionInformation[0]);
    const auto* text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    // Writing "hi" reports length 3, so this copy starts as h, i and NUL, and the loop below
    // leaves two characters.
    std::string message(text, length);
    while (!message.empty() && message.back() == '\0') message.pop_back();  // the length counts the NUL
    zorv_debug_capture::record(message.c_str());
    // The exception counts as handled here, so the writer resumes and later handlers don't see it.
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

zorv_debug_capture::zorv_debug_capture(std::function<void(const std::string&)> listener)
    : listener_(std::move(listener)), previous_(AddVectoredExceptionHandler(1, onDebugPrint)) {
    active_ = this;
}

zorv_debug_capture::~zorv_debug_capture() {
    active_ = nullptr;
    RemoveVectoredExceptionHandler(previous_);
}

#else

zorv_debug_capture::zorv_debug_capture(std::function<void(const std::string&)> listener)
    : listener_(std::move(listener)), previous_(reinterpret_cast<void*>(zorv_set_debug_sink(record))) {
    active_ = this;
}

zorv_debug_capture::~zorv_debug_capture() {
    active_ = nullptr;
    // Puts back the sink that the constructor replaced.
    zorv_set_debug_sink(reinterpret_cast<zorv_debug_sink>(previous_));
}

#endif

/*
 * Keeps the current sink in a pointer that is never null, so writing has only the text to check.
 */
#include "zorv_debug_output.h"

namespace {

void dropMessage(const char*) {}

zorv_debug_sink currentSink = dropMessage;

}  // namespace

zorv_debug_sink zorv_set_debug_sink(zorv_debug_sink sink) noexcept {
    const zorv_debug_sink previous = currentSink;
    currentSink = sink ? sink : dropMessage;
    return previous;
}

void zorv_debug_output(const char* text) {
    if (text) currentSink(text);
}

// debug_tap: hears every message written to the debugger output while it lives, and
// lets each go on as it would without the tap: on Windows through a vectored exception
// handler that looks at the debug-print exception of OutputDebugStringA and passes it
// on (to a debugger, or to the capture of a host in front); elsewhere by standing in
// front of the sink it replaces. One tap at a time; the listener runs on the writer's
// thread, inside the writer's call, and must not throw.
#pragma once

#include <string>

class debug_tap {
public:
    using listener = void (*)(void* context, const std::string& message);
    debug_tap(listener onMessage, void* context);
    ~debug_tap();
    debug_tap(const debug_tap&) = delete;
    debug_tap& operator=(const debug_tap&) = delete;

private:
    void* previous_;  // Windows: the handler's handle; elsewhere the sink replaced
};

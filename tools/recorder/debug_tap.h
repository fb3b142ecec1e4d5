// debug_tap: hears every message written to the debugger output while it lives, and
// lets each go on as it would without the tap: on Windows through a vectored exception
// handler that looks at the debug-print exception of OutputDebugStringA and passes it
// on (to a debugger, or to the capture of a host in front); elsewhere by standing in
// front of the sink it replaces. Taps may live side by side (a host may load the
// recorder for several panels): each message goes to every living tap, and the system
// is tapped once, while any lives (elsewhere than on Windows the sink is one chain:
// two copies of the recorder module, each with taps of its own, end in the reverse
// order of their start). Made and destroyed on the host's thread; a listener
// runs on the writer's thread, inside the writer's call, and must not throw.
#pragma once

#include <cstddef>
#include <string>

class debug_tap {
public:
    using listener = void (*)(void* context, const std::string& message);
    debug_tap(listener onMessage, void* context);
    ~debug_tap();
    debug_tap(const debug_tap&) = delete;
    debug_tap& operator=(const debug_tap&) = delete;

    // What the system's tap calls with each message (`length` bytes, NULs at its end
    // not counted as the message's): it goes to every living tap.
    static void hear(const char* text, std::size_t length);

private:
    listener onMessage_;
    void* context_;
};

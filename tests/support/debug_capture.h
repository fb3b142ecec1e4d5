// debug_capture: collects every message written to the debugger output while it
// lives. On Windows it listens for the debug-print exception that OutputDebugStringA
// raises (through a vectored exception handler); elsewhere it replaces the sink.
// One capture at a time.
#pragma once

#include <string>
#include <vector>

class debug_capture {
public:
    debug_capture();
    ~debug_capture();
    debug_capture(const debug_capture&) = delete;
    debug_capture& operator=(const debug_capture&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

    // Adds a message to the active capture, if any.
    static void record(const char* text);

private:
    std::vector<std::string> messages_;
    void* previous_;
    static debug_capture* active_;
};

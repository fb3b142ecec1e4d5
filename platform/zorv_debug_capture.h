// zorv_debug_capture: collects every message written to the debugger output while it
// lives. On Windows it listens for the debug-print exception that OutputDebugStringA
// raises (through a vectored exception handler); elsewhere it replaces the sink.
// One capture at a time. With a listener, each message also goes to it as it comes.
#pragma once

#include <functional>
#include <string>
#include <vector>

class zorv_debug_capture {
public:
    explicit zorv_debug_capture(std::function<void(const std::string&)> listener = nullptr);
    ~zorv_debug_capture();
    zorv_debug_capture(const zorv_debug_capture&) = delete;
    zorv_debug_capture& operator=(const zorv_debug_capture&) = delete;

    const std::vector<std::string>& messages() const { return messages_; }
    void clear() { messages_.clear(); }

    // Messages that could not be stored for want of memory.
    int lost() const { return lost_; }

    // Adds a message to the active capture, if any.
    static void record(const char* text) noexcept;

private:
    std::function<void(const std::string&)> listener_;
    std::vector<std::string> messages_;
    int lost_ = 0;
    void* previous_;
    static zorv_debug_capture* active_;
};

// The debugger output: the module's only diagnostics channel.
//
// zorv_debug_output(text) writes one NUL-terminated message as it stands, adding no
// line end. On Windows it is OutputDebugStringA itself. Elsewhere the message goes to
// a replaceable sink with the same one-call shape; the default sink drops it, as
// Windows does when no debugger listens. The sink lives in a shared library, so a
// host and the modules it loads see the same one. A null text writes nothing.
#pragma once

#if defined(_WIN32)

extern "C" __declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);

inline void zorv_debug_output(const char* text) {
    if (text) OutputDebugStringA(text);
}

#else

using zorv_debug_sink = void (*)(const char* text);

// Installs `sink` (null restores the default) and returns the one it replaces.
__attribute__((visibility("default"))) zorv_debug_sink zorv_set_debug_sink(zorv_debug_sink sink) noexcept;
__attribute__((visibility("default"))) void zorv_debug_output(const char* text);

#endif

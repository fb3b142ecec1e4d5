// fault_names: the names of the faults that end a module's call or its process, in
// one place for every room that reports them. Both functions are async-signal-safe
// (a switch over constants) and return a static text, or null for a number they do
// not name.
#pragma once

#include <cstdint>

// "SIGSEGV", "SIGBUS", "SIGILL", "SIGFPE", "SIGABRT", "SIGKILL", "SIGTERM", ...; on
// Windows the C runtime's signals, and 1 (a console's closing, as serve takes it)
// "SIGHUP".
const char* signalName(int number);

// A Windows exception code in words: 0xC0000005 "access violation", 0xC00000FD "stack
// overflow", ... (the same codes end a process that does not handle them).
const char* windowsExceptionName(std::uint32_t code);

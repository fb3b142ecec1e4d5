// crash_report: a crash of the module, named before the process ends. On POSIX
// systems a fatal signal in the module (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// cannot be survived: once armed, a handler on a stack of its own (so that a stack
// overflow is named too) writes one line to a file descriptor,
//   PREFIX the module crashed (SIGSEGV) during event 3: press 1 111 pressed
// and ends the process with the given exit code. What the module was called for is
// noted before each call (live_session::onModuleCall). On Windows the module call
// guard survives crashes instead, and arming does nothing.
//
// The report names the module only while a module_call_scope lives (a call into the
// module is in progress); a fatal signal outside one is not the module's (a failed
// assert of a unit test, say) and goes to the handler that was there before arming:
// the default course, or a sanitizer's own report.
//
// One report per process; arm from the main thread before the module is loaded.
#pragma once

#include <string>

void armCrashReport(int fd, const char* prefix, int exitCode);
// What the module is called for next; kept in a fixed buffer (long texts cut).
void noteModuleCall(const std::string& what);

// A call into the module in progress, for the crash report (scopes nest).
class module_call_scope {
public:
    module_call_scope();
    ~module_call_scope();
    module_call_scope(const module_call_scope&) = delete;
    module_call_scope& operator=(const module_call_scope&) = delete;
};

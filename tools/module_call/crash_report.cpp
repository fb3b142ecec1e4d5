#include "crash_report.h"

#include <cstring>

#include "fault_names.h"

#if !defined(_WIN32)
#  include <signal.h>
#  include <unistd.h>
#endif

namespace {

constexpr std::size_t kContextBytes = 1024;
char context[kContextBytes] = "the load";
volatile int callDepth = 0;  // module calls in progress, read by the handler
#if !defined(_WIN32)
int reportFd = -1;
const char* reportPrefix = "";
int reportExitCode = 1;
char alternateStack[64 * 1024];

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction previousActions[kFatalSignalCount];  // the handlers before arming (a sanitizer's, say)

void put(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(reportFd, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Only async-signal-safe calls from here on.
void onCrash(int number, siginfo_t* info, void*) {
    if (callDepth == 0) {
        // Not the module's: the handler before ours (the default, or a sanitizer's report)
        // takes its course. A fault the kernel raised happens again on return; a signal
        // sent (abort, kill) is sent again.
        for (std::size_t i = 0; i < kFatalSignalCount; ++i) {
            if (kFatalSignals[i] == number) sigaction(number, &previousActions[i], nullptr);
        }
        if (info == nullptr || info->si_code <= 0) raise(number);
        return;
    }
    const char* name = signalName(number);
    if (!name) name = "a fatal signal";
    put(reportPrefix);
    put("the module crashed (");
    put(name);
    put(") during ");
    put(context);
    put("\n");
    _exit(reportExitCode);
}
#endif

}  // namespace

void noteModuleCall(const std::string& what) {
    const std::size_t length = what.size() < kContextBytes - 1 ? what.size() : kContextBytes - 1;
    std::memcpy(context, what.data(), length);
    context[length] = '\0';
}

module_call_scope::module_call_scope() { callDepth = callDepth + 1; }
module_call_scope::~module_call_scope() { callDepth = callDepth - 1; }

#if defined(_WIN32)
void armCrashReport(int, const char*, int) {}
#else
void armCrashReport(int fd, const char* prefix, int exitCode) {
    reportFd = fd;
    reportPrefix = prefix;
    reportExitCode = exitCode;
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kFatalSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previousActions[i]);
}
#endif

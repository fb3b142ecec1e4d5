// Running each check in a child process: fork on POSIX systems, CreateProcess of this
// very program (with the hidden subcommand check-one) on Windows. The child writes
// one line, "pass REASON" or "fail REASON", or (POSIX) its crash report "crash the
// module crashed (SIGSEGV) during event N: EVENT"; a child that dies otherwise fails
// its check with the signal or exception code. A child gets 120 seconds.
#include "checker.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "crash_report.h"
#include "exit_codes.h"
#include "trace.h"

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <signal.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace {

constexpr unsigned kChildSeconds = 120;

check_outcome fromChildLine(const std::string& name, const std::string& output) {
    const std::size_t end = output.find('\n');
    const std::string line = output.substr(0, end);
    if (line.rfind("pass ", 0) == 0) return {name, true, line.substr(5)};
    if (line.rfind("fail ", 0) == 0) return {name, false, line.substr(5)};
    if (line.rfind("crash ", 0) == 0) return {name, false, line.substr(6)};
    return {name, false, "the check's process ended without a result"};
}

#if defined(_WIN32)

std::string quote(const std::string& argument) { return "\"" + argument + "\""; }

check_outcome runChild(const std::string& selfPath, const std::string& name, const check_options& options) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return {name, false, "cannot create a pipe"};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string commandLine = quote(selfPath) + " check-one " + name + " " + quote(options.modulePath) + " --seed " +
                              std::to_string(options.seed) + " --events " + std::to_string(options.events);
    for (const std::string& file : options.panelFiles) commandLine += " --panel " + quote(file);
    for (const std::string& file : options.scenarioFiles) commandLine += " --scenario " + quote(file);
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessA(selfPath.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return {name, false, "cannot start the check's process"};
    }
    std::string output;
    char chunk[512];
    DWORD got = 0;
    while (ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) output.append(chunk, got);
    CloseHandle(readEnd);
    if (WaitForSingleObject(process.hProcess, kChildSeconds * 1000) == WAIT_TIMEOUT) {
        TerminateProcess(process.hProcess, 1);
        output = "fail the module did not finish within " + std::to_string(kChildSeconds) + " s";
    }
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (code != 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
        return {name, false, std::string("the module crashed (exception ") + hex + ")"};
    }
    return fromChildLine(name, output);
}

#else

check_outcome runChild(const std::string&, const std::string& name, const check_options& options) {
    int channel[2];
    if (pipe(channel) != 0) return {name, false, "cannot create a pipe"};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return {name, false, "cannot fork"};
    if (child == 0) {
        close(channel[0]);
        alarm(kChildSeconds);
        armCrashReport(channel[1], "crash ", kExitCrashed);
        const check_outcome outcome = runCheckHere(name, options);
        const std::string line = (outcome.passed ? "pass " : "fail ") + readableText(outcome.reason, kLongestReason) + "\n";
        const ssize_t written = write(channel[1], line.data(), line.size());
        _exit(written == static_cast<ssize_t>(line.size()) ? 0 : 3);
    }
    close(channel[1]);
    std::string output;
    char chunk[512];
    ssize_t got = 0;
    while ((got = read(channel[0], chunk, sizeof chunk)) > 0) output.append(chunk, static_cast<std::size_t>(got));
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (output.rfind("crash ", 0) == 0) return fromChildLine(name, output);
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        if (signal == SIGALRM) {
            return {name, false, "the module did not finish within " + std::to_string(kChildSeconds) + " s"};
        }
        return {name, false, "the module crashed (signal " + std::to_string(signal) + ")"};
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        // A sanitizer or the module itself ended the process on its fault.
        return {name, false, "the module crashed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"};
    }
    return fromChildLine(name, output);
}

#endif

}  // namespace

std::vector<check_outcome> runChecks(const std::string& selfPath, const check_options& options,
                                     const std::vector<std::string>& names, bool inProcess) {
    std::vector<check_outcome> outcomes;
    for (const std::string& name : checkNames()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        if (!inProcess) {
            outcomes.push_back(runChild(selfPath, name, options));
            continue;
        }
        check_outcome outcome = runCheckHere(name, options);
        outcome.reason = readableText(outcome.reason, kLongestReason);
        outcomes.push_back(outcome);
    }
    return outcomes;
}

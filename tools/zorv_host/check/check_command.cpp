/*
 * Runs the selected checks against a module and prints the seed, the outcomes and a summary, as
 * text or as JSON lines. checkCommand is the parent's side: it rejects bad input, fixes the seed
 * and calls runChecks, which by default starts this program again for each check. checkOneCommand
 * is the child's side and reports through a line on stdout whose first word, pass, fail, crash or
 * hung, the parent parses. With inProcess set there are no children, so checkCommand arms the call
 * time-out itself.
 */
#include "check_command.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

#include "call_time_limit.h"
#include "crash_report.h"
#include "exit_codes.h"
#include "script_surface.h"
#include "trace.h"

#if defined(_WIN32)
#  include <windows.h>
#endif

namespace {

#if defined(_WIN32)
// ExitProcess does not return, so no value is needed. The exception code becomes a non-zero exit
// code, which runChild reads as a crash: an access violation ends with 0xC0000005.
LONG WINAPI exitWithExceptionCode(EXCEPTION_POINTERS* info) { ExitProcess(info->ExceptionRecord->ExceptionCode); }
#endif

}  // namespace

int checkCommand(check_settings settings) {
    const std::vector<std::string>& names = checkNames();
    if (settings.list) {
        for (const std::string& name : names) std::cout << name << "\n";
        return kExitOk;
    }
    if (settings.options.modulePath.empty()) {
        std::cerr << "zorv-host check: a module is required (or --list)\n";
        return kExitBadInput;
    }
    // The result is dropped: the call is here so that a bad panel or scenario file ends the run
    // with one message before a check starts.
    try {
        readScriptSurface(settings.options.panelFiles, settings.options.scenarioFiles);
    } catch (const std::exception& error) {
        std::cerr << "zorv-host check: " << error.what() << "\n";
        return kExitBadInput;
    }
    // runChecks walks checkNames() and skips what was not asked for, so a misspelled name would
    // run nothing, count no failure and end with kExitOk.
    for (const std::string& name : settings.only) {
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        std::string known;
        for (const std::string& each : names) known += (known.empty() ? "" : ", ") + each;
        std::cerr << "zorv-host check: no check is named '" << name << "'; the checks are " << known << "\n";
        return kExitBadInput;
    }
    if (settings.inProcess) {
        // A call that does not return ends the run, named, when the checks run here.
        armCallTimeLimit(callLimit(settings.options.callSeconds),
                         [](const std::string& report) {
                             std::fputs(("zorv-host check: " + report + "\n").c_str(), stderr);
                             std::fflush(stderr);
                         },
                         kExitHung);
    }
    if (!settings.seedGiven) settings.options.seed = std::random_device{}();
    const bool json = settings.format == "json";
    if (json) {
        std::cout << nlohmann::json({{"type", "seed"}, {"seed", settings.options.seed}}).dump() << "\n";
    } else {
        std::cout << "seed " << settings.options.seed << " (replay with --seed " << settings.options.seed << ")\n";
    }
    // Flushed before the checks start, or a crash or time-out in this process could lose the seed
    // needed for the replay.
    std::cout.flush();
    int passed = 0;
    int failed = 0;
    bool hung = false;
    const std::vector<std::string>& selected = settings.only.empty() ? names : settings.only;
    for (const check_outcome& outcome : runChecks(settings.options, selected, settings.inProcess)) {
        (outcome.passed ? passed : failed) += 1;
        hung = hung || outcome.hung;
        if (json) {
            std::cout << nlohmann::json({{"type", "check"}, {"name", outcome.name}, {"passed", outcome.passed},
                                         {"reason", outcome.reason}})
                             .dump()
                      << "\n";
        } else {
            std::cout << (outcome.passed ? "pass " : "FAIL ") << outcome.name << ": " << outcome.reason << "\n";
        }
        std::cout.flush();
    }
    if (json) {
        std::cout << nlohmann::json({{"type", "summary"}, {"passed", passed}, {"failed", failed}}).dump() << "\n";
    } else {
        std::cout << passed << " passed, " << failed << " failed\n";
    }
    // A hung check also counts as failed, so this test must come first for kExitHung to win over
    // kExitFailed.
    if (hung) return kExitHung;
    return failed == 0 ? kExitOk : kExitFailed;
}

int checkOneCommand(const std::string& name, const check_options& options) {
#if defined(_WIN32)
    // A crash ends this process with the exception code, without a debugger dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(exitWithExceptionCode);
#endif
    // A fatal signal ends this process with its report as the result (POSIX).
    armCrashReport(1, "crash ", kExitCrashed);
    // A call that does not return ends this process with its report as the result.
    armCallTimeLimit(callLimit(options.callSeconds),
                     [](const std::string& report) {
                         const std::string line = "hung " + report + "\n";
                         std::fwrite(line.data(), 1, line.size(), stdout);
                         std::fflush(stdout);
                     },
                     kExitHung);
    const check_outcome outcome = runCheckHere(name, options);
    // One line to the parent: a module's text may hold line breaks of its own.
    std::printf("%s %s\n", outcome.passed ? "pass" : "fail", readableText(outcome.reason, kLongestReason).c_str());
    std::fflush(stdout);
    // Returned for a failed check too: runChild reads pass or fail from the line and takes a
    // non-zero exit code as a crash.
    return kExitOk;
}


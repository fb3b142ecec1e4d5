// Running each check in a child process: this very program started again with the
// hidden subcommand check-one. The child writes one line, "pass REASON" or "fail
// REASON", or (POSIX) its crash report "crash the module crashed (SIGSEGV) during event
// N: EVENT", or its watchdog's "hung the module did not return within 5 s, during event
// N: EVENT"; a child that ends otherwise fails its check with how it ended (a signal,
// an exception code, an exit status). A child gets 120 seconds.
#include "checker.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "child_process.h"
#include "seconds_text.h"
#include "trace.h"

namespace {

constexpr std::chrono::seconds kChildTime{120};

struct result_line {
    std::string word;  // pass, fail, crash or hung
    std::string reason;
};

// The child's result: its last line that is one (what the module itself printed may
// come before it).
std::optional<result_line> resultIn(const std::string& output) {
    std::size_t end = output.size();
    while (end > 0) {
        const std::size_t start = output.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        const std::string line = output.substr(from, end - from);
        for (const char* word : {"pass", "fail", "crash", "hung"}) {
            const std::string prefix = std::string(word) + " ";
            if (line.rfind(prefix, 0) == 0) return result_line{word, line.substr(prefix.size())};
        }
        if (start == std::string::npos) break;
        end = start;
    }
    return std::nullopt;
}

check_outcome runChild(const std::string& name, const check_options& options) {
    std::vector<std::string> arguments{"check-one",  name, options.modulePath, "--seed", std::to_string(options.seed),
                                       "--events", std::to_string(options.events), "--call-timeout",
                                       std::to_string(options.callSeconds)};
    for (const std::string& file : options.panelFiles) arguments.insert(arguments.end(), {"--panel", file});
    for (const std::string& file : options.scenarioFiles) arguments.insert(arguments.end(), {"--scenario", file});
    child_process child("", arguments);
    if (!child.started()) return {name, false, "cannot start the check's process: " + child.startError()};
    child.closeInput();
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + kChildTime;
    while (child.read(output, std::chrono::milliseconds(100)) != child_process::read_result::closed) {
        if (std::chrono::steady_clock::now() >= deadline) {
            child.end();
            return {name, false, "the module did not finish within " + secondsText(kChildTime)};
        }
    }
    const std::optional<result_line> result = resultIn(output);
    if (result && (result->word == "crash" || result->word == "hung")) {
        return {name, false, result->reason, result->word == "hung"};
    }
    const std::optional<child_exit> exit = child.waitForExit(std::chrono::seconds(10));
    if (!exit) {
        child.end();
        return {name, false, "the check's process closed its output and did not end"};
    }
    // A crash, a sanitizer or the module itself ended the process on its fault.
    if (exit->signalled || exit->code != 0) return {name, false, "the module crashed (" + describeExit(*exit) + ")"};
    if (result) return {name, result->word == "pass", result->reason};
    return {name, false, "the check's process ended without a result"};
}

}  // namespace

std::vector<check_outcome> runChecks(const check_options& options,
                                     const std::vector<std::string>& names, bool inProcess) {
    std::vector<check_outcome> outcomes;
    for (const std::string& name : checkNames()) {
        if (std::find(names.begin(), names.end(), name) == names.end()) continue;
        if (!inProcess) {
            outcomes.push_back(runChild(name, options));
            continue;
        }
        check_outcome outcome = runCheckHere(name, options);
        outcome.reason = readableText(outcome.reason, kLongestReason);
        outcomes.push_back(outcome);
    }
    return outcomes;
}

// zorv-host check: a validator of the host contract for any module. Each check runs
// in a child process of its own, so a module that crashes fails that check (with the
// signal or exception code) and the others still run; in-process, for a debugger, a
// crash ends the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "call_limit.h"

struct check_options {
    std::string modulePath;
    std::uint32_t seed = 0;
    int events = 20000;  // length of the random stream
    double callSeconds = kDefaultCallSeconds;  // the call time-out; 0: none
    // The script's own surface (script_surface.h): panel descriptions and scenarios.
    std::vector<std::string> panelFiles;
    std::vector<std::string> scenarioFiles;
};

// A check's reason as it is printed: escaped, and cut when longer than this.
constexpr std::size_t kLongestReason = 2000;

struct check_outcome {
    std::string name;
    bool passed = false;
    std::string reason;
    bool hung = false;  // failed as a call into the module did not return within the time-out
};

// The names of all checks, in the order they run.
const std::vector<std::string>& checkNames();

// Runs one check in this process. Used by the child process.
check_outcome runCheckHere(const std::string& name, const check_options& options);

// Runs the checks named (in the order of checkNames()), each in a child process (this
// program started again with check-one), or all in this process when `inProcess`.
std::vector<check_outcome> runChecks(const check_options& options,
                                     const std::vector<std::string>& names, bool inProcess);

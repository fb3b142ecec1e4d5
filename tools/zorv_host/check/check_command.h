// zorv-host check: runs the checks (checker.h) and prints one line per check, with
// the seed first so that any run can be replayed.
#pragma once

#include <string>
#include <vector>

#include "checker.h"

struct check_settings {
    std::string format = "text";  // or "json"
    check_options options;
    bool seedGiven = false;
    bool list = false;       // name the checks and stop
    bool inProcess = false;  // no child processes (for a debugger)
    std::vector<std::string> only;
};

// Returns the exit code (exit_codes.h); messages go to stderr.
int checkCommand(check_settings settings);
// The hidden subcommand check-one: one check in this process, its outcome as one line
// ("pass REASON" or "fail REASON") on stdout for the parent process.
int checkOneCommand(const std::string& name, const check_options& options);

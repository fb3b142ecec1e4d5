// zorv-host run: plays a scenario against a module and prints the exchange as it
// happens, one flushed entry at a time, so that what a crash cuts short is on the
// screen (and in the files asked for) up to the crash, followed by the line naming
// it. Memory holds the trace's counts, not its entries.
#pragma once

#include <string>
#include <vector>

#include "call_limit.h"

struct run_options {
    std::string module;
    std::string scenarioFile;  // empty: the built-in default scenario
    std::string scriptPath;
    bool showState = false;
    std::string format = "text";  // or "json"
    std::string expectTrace;      // a golden trace to compare with
    std::string updateTrace;      // a golden trace to write
    std::string diagram;          // a Mermaid diagram to write
    std::vector<std::string> panelFiles;  // panel descriptions whose controls the host knows
    std::string recordFolder;     // --record: the module runs behind the recorder, which writes here
    double callSeconds = kDefaultCallSeconds;  // --call-timeout; 0: none
};

// Returns the exit code (exit_codes.h); messages go to stderr.
int runCommand(const run_options& options);

// Plays a scenario against a module: load, create the script, each action, destroy,
// unload; everything lands in the trace.
#pragma once

#include <string>

#include "host_state.h"
#include "scenario.h"
#include "trace.h"

struct run_result {
    trace log;
    host_state finalState;
    bool loaded = false;  // false: the module or its export could not be found
    std::string loadError;
};

run_result runScenario(const std::string& modulePath, const scenario& plan, const std::string& scriptPath);

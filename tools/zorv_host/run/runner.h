// Plays a scenario against a module: load, create the script, each action, destroy,
// unload, and the summary; everything lands in `log`.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host_state.h"
#include "panel_description.h"
#include "scenario.h"
#include "trace.h"

struct run_request {
    std::string modulePath;
    std::string scriptPath;  // what load_zorv_client_script is handed
    // Panels whose controls the host knows (simulated_host::describePanels).
    std::vector<panel_description> panels;
    // When given, hears before each call into the module what it is for
    // (live_session::onModuleCall).
    std::function<void(const std::string&)> onModuleCall;
    // Whether the host keeps every command or (for a run of any length in bounded
    // memory) those of the latest action only.
    bool keepAllCommands = true;
};

struct run_result {
    host_state finalState;
    bool loaded = false;  // false: the module or its export could not be found
    std::string loadError;
    int expectedProblems = 0;  // problems that the scenario expected: they fail nothing
};

run_result runScenario(trace& log, const scenario& plan, const run_request& request);

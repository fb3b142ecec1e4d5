// script_surface: what zorv-host check knows of a script's own controls, beyond the
// fixed ones of its streams: the controls of its panel descriptions (pressed by their
// identifier on the panel that shows their file), and the presses, paths, parent
// commands, status texts and typed values of its scenarios. The checks press each
// control, send each parent path and mix all of them into the random stream.
#pragma once

#include <string>
#include <vector>

#include "panel_description.h"
#include "scenario.h"

struct script_surface {
    std::vector<panel_description> panels;
    std::vector<press_action> presses;     // from scenarios
    std::vector<parent_action> parents;    // from scenarios
    std::vector<status_action> statuses;   // from scenarios
    std::vector<set_action> sets;          // from scenarios

    bool empty() const {
        return panels.empty() && presses.empty() && parents.empty() && statuses.empty() && sets.empty();
    }
};

// Reads the files (inputs.h); throws input_error naming the file (and line).
script_surface readScriptSurface(const std::vector<std::string>& panelFiles,
                                 const std::vector<std::string>& scenarioFiles);

// The presses of the described controls, on every panel of `shown` (panel id, file)
// whose file a description names, each with the path "pressed".
std::vector<press_action> describedPresses(const script_surface& surface,
                                           const std::vector<std::pair<std::string, std::string>>& shown);

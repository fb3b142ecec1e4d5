/*
 * Gathers the controls and events that belong to one script, so that checks can use them beside
 * their fixed ones. Scenario steps are sorted by action type into separate lists in file order,
 * and actions of other types are dropped; described panels turn into presses only once it is known
 * which panels show their files.
 */
#include "script_surface.h"

#include "inputs.h"

script_surface readScriptSurface(const std::vector<std::string>& panelFiles,
                                 const std::vector<std::string>& scenarioFiles) {
    script_surface surface;
    surface.panels = readPanelDescriptions(panelFiles);
    for (const std::string& file : scenarioFiles) {
        for (const scenario_step& step : readScenarioFile(file).steps) {
            const scenario_action& action = step.action;
            if (const auto* press = std::get_if<press_action>(&action)) surface.presses.push_back(*press);
            if (const auto* parent = std::get_if<parent_action>(&action)) surface.parents.push_back(*parent);
            if (const auto* status = std::get_if<status_action>(&action)) surface.statuses.push_back(*status);
            if (const auto* set = std::get_if<set_action>(&action)) surface.sets.push_back(*set);
        }
    }
    return surface;
}

std::vector<press_action> describedPresses(const script_surface& surface,
                                           const std::vector<std::pair<std::string, std::string>>& shown) {
    std::vector<press_action> presses;
    for (const auto& [panel, file] : shown) {
        // Drops the directory with either kind of slash: "a/b.x" gives "b.x". Without a slash,
        // npos + 1 wraps to 0 and the whole name is kept. The comparison below is exact, including
        // case.
        const std::string name = file.substr(file.find_last_of("/\\") + 1);
        for (const panel_description& description : surface.panels) {
            if (description.file != name) continue;
            for (const control_description& control : description.controls) {
                presses.push_back({panel, control.id, "pressed"});
            }
        }
    }
    return presses;
}

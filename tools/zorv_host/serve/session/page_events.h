// The page's events of zorv-host serve, JSON objects such as
//   {"type": "press", "panel": "1", "control": "111", "path": "pressed"}
// read as the scenario actions they are ("load", which starts a fresh script, is the
// one event that no scenario line holds). Every field is checked so that the action
// can be written back as a scenario line (formatScenarioLine).
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

#include "scenario.h"

// A malformed event: its message names the problem; nothing was done.
class event_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct page_event {
    std::optional<scenario_action> action;  // none: "load"
};

// Throws event_error.
page_event readPageEvent(const nlohmann::json& event);

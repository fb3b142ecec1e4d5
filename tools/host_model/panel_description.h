// panel_description: how the page lays out the controls of a panel file: each
// control's identifier, kind (button, entry, label or alarm), caption and place on a
// grid. Read from a small JSON file, or the built-in one of the panel script's
// p1.zorv_ui:
//   {"file": "p1.zorv_ui",
//    "controls": [{"id": "111", "kind": "button", "caption": "To index 1", "row": 0, "column": 0}, ...]}
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

#include "panel_controls.h"

class description_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws description_error naming the problem.
panel_description parsePanelDescription(const std::string& text, const std::string& name);
panel_description builtInPanelDescription();
nlohmann::json descriptionJson(const panel_description& description);

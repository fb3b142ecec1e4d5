// zorv-host's inputs, read in one place: whole files as bytes, the panel descriptions
// and scenarios that the subcommands are given, and the module's file judged by its
// imports before it is loaded.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "module_abi.h"
#include "panel_description.h"
#include "scenario.h"

// An input that cannot be read or is malformed; the text names the file (and line).
class input_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// False when the file cannot be read; `out` is then unchanged.
bool readFile(const std::string& path, std::string& out);
// False when the file cannot be written whole.
bool writeFile(const std::string& path, const std::string& text);

// Each file read as a panel description, in order. Throws input_error.
std::vector<panel_description> readPanelDescriptions(const std::vector<std::string>& files);
// The file read as a scenario. Throws input_error.
scenario readScenarioFile(const std::string& file);

// Why a host of `hostAbi` (gcc or msvc) does not load the module at `modulePath`, or the
// empty text when it may. A file that cannot be opened gives the empty text (loading it
// says why); one that is not a readable PE image is refused.
std::string refusalOfModule(const std::string& modulePath, module_abi hostAbi);

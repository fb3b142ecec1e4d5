// zorv-host's inputs, read in one place: whole files as bytes, and the module's file
// judged by its imports before it is loaded.
#pragma once

#include <string>

#include "module_abi.h"

// False when the file cannot be read; `out` is then unchanged.
bool readFile(const std::string& path, std::string& out);
// False when the file cannot be written whole.
bool writeFile(const std::string& path, const std::string& text);

// Why a host of `hostAbi` (gcc or msvc) does not load the module at `modulePath`, or the
// empty text when it may. A file that cannot be opened gives the empty text (loading it
// says why); one that is not a readable PE image is refused.
std::string refusalOfModule(const std::string& modulePath, module_abi hostAbi);

// zorv-host's own file, as the system names it; "zorv-host" when it does not.
std::string programPath();

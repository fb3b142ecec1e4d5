// Whether the recorder may load a script module, judged by the module's imports before
// it is loaded (module_abi.h): a recorder of one Windows ABI cannot stand in front of a
// script of the other, since the two sides could not share the C++ objects and
// exceptions between them.
#pragma once

#include <string>

// Why this recorder does not load the script at `path`, or the empty text when it may
// (also when the file cannot be read: loading it then says why). Elsewhere than on
// Windows always the empty text.
std::string refusalOfScript(const std::string& path);

// Whole files in and out, as bytes, for zorv-host's inputs and outputs.
#pragma once

#include <string>

// False when the file cannot be read; `out` is then unchanged.
bool readFile(const std::string& path, std::string& out);
// False when the file cannot be written whole.
bool writeFile(const std::string& path, const std::string& text);

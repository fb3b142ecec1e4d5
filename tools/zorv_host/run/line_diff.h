// A readable line diff of two texts: "-" for lines only in the expected text, "+" for
// lines only in the actual one, with two lines of context around each change.
#pragma once

#include <string>

std::string lineDiff(const std::string& expected, const std::string& actual);

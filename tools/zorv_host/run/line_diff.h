// A readable line diff of two texts: "-" for lines only in the expected text, "+" for
// lines only in the actual one (a changed line shows "-" first, then "+"), with two
// lines of context around each change; it begins with kLineDiffLegend.
#pragma once

#include <string>

constexpr const char* kLineDiffLegend = "(- the golden trace's line, + this run's)\n";

std::string lineDiff(const std::string& expected, const std::string& actual);

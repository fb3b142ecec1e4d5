// The page of zorv-host serve: one HTML document with its script and styles, built
// into the binary from page/index.html.
#pragma once

#include <string>

const std::string& servePage();

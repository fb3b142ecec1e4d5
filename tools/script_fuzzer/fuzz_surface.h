// fuzz_surface: what the script fuzzer knows of a script before it runs it: the
// controls of its panel descriptions, and from its scenarios the presses, parent
// commands, status reports and typed values (their texts gathered once more as the
// fuzzer's words), and the TG and XI commands that the scenarios expect, whose replies
// the fuzzer may answer itself. What the script shows and registers while it runs is
// read from the host's state instead (fuzz_actions.h).
#pragma once

#include <string>
#include <vector>

#include "panel_description.h"
#include "scenario.h"

struct fuzz_surface {
    std::vector<panel_description> panels;
    std::vector<press_action> presses;
    std::vector<parent_action> parents;
    std::vector<status_action> statuses;
    std::vector<set_action> sets;
    std::vector<std::string> replyCommands;  // expected TG and XI commands, in full
    std::vector<std::string> texts;          // every text of the scenarios (and words added), once each
};

// Reads the files; throws std::runtime_error naming the file (and line) it could not read.
fuzz_surface readFuzzSurface(const std::vector<std::string>& panelFiles, const std::vector<std::string>& scenarioFiles);

// Adds `words` (the string literals of the script's sources) to the texts, each once.
void addFuzzWords(fuzz_surface& surface, const std::vector<std::string>& words);

// The surface's texts (and its controls' identifiers) as a libFuzzer dictionary, one
// quoted entry a line, bytes outside printable ASCII written \xNN.
std::string fuzzDictionary(const fuzz_surface& surface);

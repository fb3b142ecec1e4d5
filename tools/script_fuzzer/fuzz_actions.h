// nextFuzzActions: the next step of a sequence, one scenario action (or a typed value
// and a press) decoded from the fuzzer's bytes, over the
// script's own surface and what the host holds at that moment: presses and typed
// values of the controls of the panels the script has shown (their descriptions'
// and those it wrote to) and of its scenarios; status reports for the devices and
// indices it registered; its scenarios' parent commands; the host's own answers (a
// text, or null) to the TG and XI commands it sent or its scenarios expect; every
// notify kind with a null or hostile payload; texts of any bytes and lengths, and the words
// of the surface (its scenarios' texts, its sources' string literals). Every
// action is one that formatScenarioLine writes, so that a sequence is a scenario.
#pragma once

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_surface.h"
#include "host_state.h"
#include "scenario.h"

// `asked`: the TG and XI commands the script has sent so far, in full.
std::vector<scenario_action> nextFuzzActions(fuzz_input& in, const fuzz_surface& surface, const host_state& state,
                                             const std::vector<std::string>& asked);

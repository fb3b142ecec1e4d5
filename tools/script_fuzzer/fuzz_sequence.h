// runFuzzSequence: one fuzzer input played as a scenario on the script made by `load`
// in this process: the load, the actions that nextFuzzActions decodes from the bytes
// (until the bytes end or kMostFuzzActions are taken), and the unload, all through live_session, with every
// problem the host model sees as the judge: an exception out of a handler, a reply
// buffer never handed back or handed back twice, a malformed command, a command for a
// panel never shown or a control its description lacks, AS missing or repeated, and
// the like. It stops at the first problem, which is the sequence's failure. A crash
// or a sanitizer's report ends the process itself.
//
// `onAction`, when given, sees each action before it is taken (a finding's scenario
// is written from it, so that a crash leaves the lines up to the action that crashed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "fuzz_surface.h"
#include "zorv_module_loader.h"

constexpr int kMostFuzzActions = 64;

struct fuzz_outcome {
    bool failed = false;
    std::string failure;  // the first problem, as zorv-host run prints it
    int actions = 0;      // the actions taken
};

fuzz_outcome runFuzzSequence(zorv_load_function load, const fuzz_surface& surface, const std::uint8_t* data,
                             std::size_t size, const std::function<void(const scenario_action&)>& onAction = nullptr);

// zorv-host's exit codes, for every subcommand; a module's crash and a hung call end
// the process with the codes of the call guard (module_exit_codes.h).
#pragma once

#include "module_exit_codes.h"

constexpr int kExitOk = 0;
// A check, an expectation, a golden trace or the host contract failed.
constexpr int kExitFailed = 1;
// Bad usage, an unreadable or malformed input, or a module that cannot be loaded.
constexpr int kExitBadInput = 2;

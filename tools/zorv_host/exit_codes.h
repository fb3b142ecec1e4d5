// zorv-host's exit codes, for every subcommand.
#pragma once

constexpr int kExitOk = 0;
// A check, an expectation, a golden trace or the host contract failed.
constexpr int kExitFailed = 1;
// Bad usage, an unreadable or malformed input, or a module that cannot be loaded.
constexpr int kExitBadInput = 2;
// The module crashed (a fatal signal; on Windows the guard survives crashes instead).
constexpr int kExitCrashed = 3;
// A call into the module did not return within the call time-out (run, the test host:
// the trace so far is out, then the line naming the call and its event).
constexpr int kExitHung = 4;

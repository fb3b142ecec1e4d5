// The exit codes of a process that a module ended: its crash (crash_report.h) or a call
// that overran the call time-out (call_time_limit.h). zorv-host's subcommands and a test
// program on the test host end with the same codes.
#pragma once

// The module crashed (a fatal signal; on Windows the guard survives crashes instead).
constexpr int kExitCrashed = 3;
// A call into the module did not return within the call time-out: the output so far is
// out, then the line naming the call and its event.
constexpr int kExitHung = 4;

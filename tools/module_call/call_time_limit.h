// call_time_limit: a call into a module that does not return within a limit, named in
// one set of words for every host of zorv-host:
//   the module did not return within 5 s, during event 3: press 1 7 pressed
//
// serve runs the module in a process of its own and ends that process. Where the module
// runs in this very process (run, check's children, the test host), armCallTimeLimit
// starts a watchdog thread: each watched_call around a call into the module is timed,
// and when one overruns the watchdog hands the report to `onHang` (on its own thread,
// while the module's thread still runs) and then ends the process with `exitCode`. A
// thread busy inside the module cannot be stopped safely, and the module's state is
// unknown after it, so nothing goes on after a hang; what the process wrote before it
// (a trace printed and flushed entry by entry) stays complete up to the call.
//
// One watchdog per process; arm (and re-arm with another limit) from the thread that
// calls the module, before or between calls. A limit of 0 watches nothing (a debugger).
#pragma once

#include <chrono>
#include <functional>
#include <string>

// "the module did not return within LIMIT, during DURING".
std::string hungCallReport(std::chrono::milliseconds limit, const std::string& during);

using hang_listener = std::function<void(const std::string& report)>;
void armCallTimeLimit(std::chrono::milliseconds limit, hang_listener onHang, int exitCode);
// The limit armed; 0 when none is.
std::chrono::milliseconds callTimeLimit();

// One call into the module, timed while it lives; `during` names it ("event 3: ...",
// "the load"). Nested watched calls are timed as the outermost one.
class watched_call {
public:
    explicit watched_call(const std::string& during);
    ~watched_call();
    watched_call(const watched_call&) = delete;
    watched_call& operator=(const watched_call&) = delete;

private:
    bool timed_;
};

// The call time-out of every host that calls a module in its own process (run, check,
// the test host): the longest a call into the module may take unless the host is told
// otherwise (--call-timeout, ZORV_CALL_TIMEOUT), in seconds; 0 is no limit (for a
// debugger). call_time_limit.h watches it.
#pragma once

#include <chrono>

constexpr double kDefaultCallSeconds = 5;

inline std::chrono::milliseconds callLimit(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

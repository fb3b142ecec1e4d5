// The call time-out of run and check (call_time_limit.h): the longest a call into the
// module may take unless --call-timeout says otherwise, in seconds; 0 is no limit (for
// a debugger).
#pragma once

#include <chrono>

constexpr double kDefaultCallSeconds = 5;

inline std::chrono::milliseconds callLimit(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// A time as zorv-host's messages show it: "10 s", "0.25 s", "1.5 s".
#pragma once

#include <chrono>
#include <string>

inline std::string secondsText(std::chrono::milliseconds time) {
    std::string shown = std::to_string(time.count() / 1000.0);
    shown.erase(shown.find_last_not_of('0') + 1);
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    return shown + " s";
}

// A saved serve session played again the way its author plays it: `zorv-host run
// MODULE SCENARIO [--expect-trace TRACE]` as a child process, its output read (and
// dropped) as it comes so that a long trace never blocks it. Bounded in time: a run
// still going after `limit` is ended.
#pragma once

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

inline bool writeTestFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The run's exit; none when it did not start or end within `limit`. `output` gets the
// start of what it printed (for a failure's message).
inline std::optional<child_exit> replayWithZorvHost(const std::vector<std::string>& arguments, std::string& output,
                                                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    child_process run(ZORV_HOST_PROGRAM, arguments);
    if (!run.started()) return std::nullopt;
    run.closeInput();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    while (std::chrono::steady_clock::now() < deadline &&
           run.read(got, std::chrono::milliseconds(100)) != child_process::read_result::closed) {
        if (output.size() < 4096) output += got.substr(0, 4096 - output.size());
        got.clear();
    }
    return run.waitForExit(std::chrono::seconds(5));
}

// zorv-host check: a validator of the host contract for any module. Each check runs
// in a child process of its own, so a module that crashes fails that check (with the
// signal or exception code) and the others still run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct check_options {
    std::uint32_t seed = 0;
    int events = 20000;  // length of the random stream
};

struct check_outcome {
    std::string name;
    bool passed = false;
    std::string reason;
};

// The names of all checks, in the order they run.
const std::vector<std::string>& checkNames();

// Runs one check in this process. Used by the child process.
check_outcome runCheckHere(const std::string& name, const std::string& modulePath, const check_options& options);

// Runs every check, each in a child process started from `selfPath`.
std::vector<check_outcome> runAllChecks(const std::string& selfPath, const std::string& modulePath,
                                        const check_options& options);

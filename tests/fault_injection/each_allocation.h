// One operation run again and again with its 1st, 2nd, 3rd ... allocation failing, until
// a run completes without a failure. Every run checks that std::bad_alloc reached the
// caller exactly when the armed allocation failed, and that the run left behind no
// allocation it made.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>

#include "allocation_faults.h"

struct allocation_rounds {
    // Before each run, not counted: builds what the run works on.
    std::function<void()> prepare = [] {};
    // The run, with the n-th allocation armed to fail.
    std::function<void()> attempt;
    // After the run and before the leak check: frees what a complete run keeps and
    // checks its result. `failed`: the armed allocation failed.
    std::function<void(long n, bool failed)> settle = [](long, bool) {};
    // After the leak check: checks that need what prepare built, and frees it.
    std::function<void(long n, bool failed)> finish = [](long, bool) {};
};

// The allocations of the run that completed; -1 (and a failure) when none completed
// within kMostRounds runs.
inline long failEachAllocationInTurn(const std::string& what, const allocation_rounds& rounds) {
    constexpr long kMostRounds = 100000;
    for (long n = 1; n <= kMostRounds; ++n) {
        rounds.prepare();
        const long before = allocation_faults::live();
        allocation_faults::failAfter(n);
        bool threw = false;
        try {
            rounds.attempt();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        const bool failed = allocation_faults::fired();
        const long made = allocation_faults::madeSinceArming();
        allocation_faults::disarm();
        EXPECT_EQ(threw, failed) << what << ", allocation " << n
                                 << (failed ? ": the failed allocation did not reach the caller as std::bad_alloc"
                                            : ": std::bad_alloc without a failed allocation");
        rounds.settle(n, failed);
        EXPECT_EQ(allocation_faults::live(), before) << what << ", allocation " << n << ": the call leaked";
        rounds.finish(n, failed);
        if (!failed) return made;
    }
    ADD_FAILURE() << what << " still met a failed allocation at its " << kMostRounds << "th";
    return -1;
}

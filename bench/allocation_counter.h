// Counts heap allocations so that each benchmark can report allocations and bytes per
// operation: the binary's global operator new (on Linux it also serves the loaded
// module) and the string library's allocator. Under Windows a loaded module allocates
// through its C++ runtime DLL, which this does not see.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>

namespace allocation_counter {

std::size_t allocations();
std::size_t bytes();

// Starts counting for one benchmark; report() sets its per-operation counters.
class scope {
public:
    scope() : allocations_(allocations()), bytes_(bytes()) {}
    void report(benchmark::State& state) const {
        const double iterations = static_cast<double>(state.iterations());
        state.counters["allocs"] = static_cast<double>(allocations() - allocations_) / iterations;
        state.counters["bytes"] = static_cast<double>(bytes() - bytes_) / iterations;
    }

private:
    std::size_t allocations_;
    std::size_t bytes_;
};

// Runs `body` for every iteration of `state` and reports its allocations.
template <typename Body>
void measure(benchmark::State& state, Body body) {
    scope counting;
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    counting.report(state);
}

}  // namespace allocation_counter

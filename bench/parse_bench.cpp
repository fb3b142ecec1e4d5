// Parsing a command path against two references in the same run (parse_limit.h):
//   the limit: the same work as the parse and nothing else: one allocation of L + 1,
//     one copy, then every separator found (64 bytes a step with one test for a block
//     without separators; AVX2 where the CPU has it, SSE2 otherwise), each made a NUL
//     with its part or the value recorded, until the first "=" or the 32nd part;
//   the floor: the allocation and the copy alone.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "allocation_counter.h"
#include "parse_limit.h"
#include <zorv/parsed_command.h>

namespace {

using parse_limit::floorCopy;
using parse_limit::limitParse;
using parse_limit::placed_path;
using parse_limit::sameWork;

void BM_Parse(benchmark::State& state) {
    const placed_path path(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    allocation_counter::scope counting;
    for (auto _ : state) {
        parsed_command command(path.c_str());
        benchmark::DoNotOptimize(command.partCount);
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ParseLimit(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0)), spacing = static_cast<std::size_t>(state.range(1));
    if (!sameWork(parse_limit::makePath(length, spacing))) {
        state.SkipWithError("the limit does other work than the parse");
        return;
    }
    const placed_path path(length, spacing);
    allocation_counter::scope counting;
    for (auto _ : state) {
        limitParse(path.c_str());
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_ParseFloor(benchmark::State& state) {
    const placed_path path(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    allocation_counter::scope counting;
    for (auto _ : state) {
        floorCopy(path.c_str());
        benchmark::ClobberMemory();
    }
    counting.report(state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// {length, spacing of the dots}: few dots (one every 256 bytes) and many (every 4).
void parseSizes(benchmark::internal::Benchmark* bench) {
    for (long length : {8, 64, 512, 4096}) {
        bench->Args({length, 256});
        bench->Args({length, 4});
    }
}

}  // namespace

BENCHMARK(BM_Parse)->Apply(parseSizes);
BENCHMARK(BM_ParseLimit)->Apply(parseSizes);
BENCHMARK(BM_ParseFloor)->Apply(parseSizes);

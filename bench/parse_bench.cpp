// Parsing a command path against the limit: one allocation of L + 1 (new[], which is
// malloc here, and counted like every other allocation), one memcpy and one memchr
// scan over the separators.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "allocation_counter.h"
#include <zorv/parsed_command.h>

namespace {

// A path of `length` bytes, with a dot every `spacing` bytes and a value at the end.
std::string makePath(std::size_t length, std::size_t spacing) {
    std::string path(length, 'p');
    for (std::size_t i = spacing; i + 1 < length; i += spacing) path[i] = '.';
    if (length > 4) path[length - 3] = '=';
    return path;
}

void limitParse(const char* text) {
    const std::size_t length = std::strlen(text);
    char* buffer = new char[length + 1];
    std::memcpy(buffer, text, length + 1);
    char* position = buffer;
    char* const end = buffer + length;
    int separators = 0;
    while (separators < 32 && (position = static_cast<char*>(std::memchr(position, '.', static_cast<std::size_t>(end - position))))) {
        *position++ = '\0';
        ++separators;
    }
    benchmark::DoNotOptimize(buffer);
    benchmark::DoNotOptimize(separators);
    delete[] buffer;
}

void BM_Parse(benchmark::State& state) {
    const std::string path = makePath(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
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
    const std::string path = makePath(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    allocation_counter::scope counting;
    for (auto _ : state) {
        limitParse(path.c_str());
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

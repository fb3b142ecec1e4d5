// A small benchmark harness with the part of Google Benchmark's interface that the
// benchmarks here use, for targets where Google Benchmark is not available (the 32-bit
// Windows build, run under Wine). It runs the same sources on the timing of bench/rounds
// and writes the same JSON (every repetition as an "iteration" run, then the median of
// each benchmark), so one report serves both targets.
//
// Flags: --benchmark_filter=REGEX, --benchmark_repetitions=N, --benchmark_min_time=SECONDS,
// --benchmark_enable_random_interleaving=true|false, --benchmark_out=FILE (JSON); other
// --benchmark_ flags are accepted and ignored. Single-threaded; registration happens
// during static initialisation, before main.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

enum BigO { oNone, o1, oN };

template <typename T>
inline void DoNotOptimize(const T& value) {
    asm volatile("" : : "r,m"(value) : "memory");
}
template <typename T>
inline void DoNotOptimize(T& value) {
    asm volatile("" : "+r,m"(value) : : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

class State {
public:
    State(std::int64_t iterations, std::vector<std::int64_t> ranges)
        : iterations_(iterations), ranges_(static_cast<std::vector<std::int64_t>&&>(ranges)) {}

    // `for (auto _ : state)` runs the body iterations() times; the clock runs from the
    // first step to the last.
    class iterator {
    public:
        iterator(State* state, std::int64_t left) : state_(state), left_(left) {}
        int operator*() const { return 0; }
        iterator& operator++() {
            --left_;
            return *this;
        }
        bool operator!=(const iterator&) {
            if (left_ != 0) return true;
            state_->stopClock();
            return false;
        }

    private:
        State* state_;
        std::int64_t left_;
    };
    iterator begin();
    iterator end() { return iterator(this, 0); }

    std::int64_t range(std::size_t position = 0) const { return ranges_.at(position); }
    std::int64_t iterations() const { return iterations_; }
    void SkipWithError(const char* message);
    void SetComplexityN(std::int64_t) {}
    void SetBytesProcessed(std::int64_t) {}

    std::map<std::string, double> counters;

    // For the harness: the measured time of the loop, and a skip's message.
    double seconds() const { return seconds_; }
    const std::string& error() const { return error_; }

private:
    void stopClock();

    std::int64_t iterations_;
    std::vector<std::int64_t> ranges_;
    std::int64_t started_ = 0;
    double seconds_ = 0;
    std::string error_;
};

namespace internal {

class Benchmark {
public:
    Benchmark(std::string name, std::function<void(State&)> function);
    Benchmark* Arg(std::int64_t value);
    Benchmark* Args(std::initializer_list<std::int64_t> values);
    Benchmark* Apply(void (*apply)(Benchmark*));
    Benchmark* Complexity(BigO) { return this; }

    const std::string& name() const { return name_; }
    const std::vector<std::vector<std::int64_t>>& argumentSets() const { return arguments_; }
    void run(State& state) const { function_(state); }

private:
    std::string name_;
    std::function<void(State&)> function_;
    std::vector<std::vector<std::int64_t>> arguments_;
};

Benchmark* registerBenchmark(const char* name, std::function<void(State&)> function);

}  // namespace internal
}  // namespace benchmark

#define ZORV_BENCH_CONCAT2(a, b) a##b
#define ZORV_BENCH_CONCAT(a, b) ZORV_BENCH_CONCAT2(a, b)
#define BENCHMARK(function)                                                                \
    static ::benchmark::internal::Benchmark* ZORV_BENCH_CONCAT(zorv_benchmark_, __COUNTER__) = \
        ::benchmark::internal::registerBenchmark(#function, function)
#define BENCHMARK_CAPTURE(function, label, ...)                                             \
    static ::benchmark::internal::Benchmark* ZORV_BENCH_CONCAT(zorv_benchmark_, __COUNTER__) = \
        ::benchmark::internal::registerBenchmark(                                           \
            #function "/" #label, [](::benchmark::State& state) { function(state, __VA_ARGS__); })

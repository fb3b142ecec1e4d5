// The Google Benchmark interface of benchmark/benchmark.h over the timing of
// bench/rounds: registration, State, the flags and the filter. The rounds, the
// printing and the JSON are the timing's own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <regex>

#include "rounds.h"

namespace benchmark {
namespace {

// The list is made on first use, so benchmarks can register during static initialization whatever
// the order of the source files. The registered objects are not deleted and last until the program
// ends.
std::vector<internal::Benchmark*>& registry() {
    static std::vector<internal::Benchmark*> benchmarks;
    return benchmarks;
}

// One benchmark with one set of arguments, as the rounds time it.
class instance final : public bench_rounds::candidate {
public:
    // Joins the arguments to the name, as in BM_Event_AckAll/100, which is what the filter sees.
    // The benchmark itself is only pointed to and must outlive the instance.
    instance(const internal::Benchmark& benchmark, const std::vector<std::int64_t>& arguments)
        : benchmark_(&benchmark), arguments_(arguments), name_(benchmark.name()) {
        for (std::int64_t argument : arguments) name_ += "/" + std::to_string(argument);
    }
    const std::string& name() const { return name_; }

    // Each call gets a fresh State, so no counter or error carries over from an earlier round.
    // After an error neither time nor counters are passed on.
    void run(long long iterations, bench_rounds::sample& result) override {
        State state(iterations, arguments_);
        benchmark_->run(state);
        if (!state.error().empty()) {
            result.fail(state.error().c_str());
            return;
        }
        result.seconds = state.seconds();
        for (const auto& counter : state.counters) result.setCounter(counter.first.c_str(), counter.second);
    }

private:
    const internal::Benchmark* benchmark_;
    std::vector<std::int64_t> arguments_;
    std::string name_;
};

}  // namespace

State::iterator State::begin() {
    // The clock starts when the loop asks for its first iterator, which leaves the set-up before
    // the loop untimed.
    started_ = bench_rounds::ticks();
    return iterator(this, iterations_);
}

void State::stopClock() { seconds_ = bench_rounds::secondsSince(started_); }

// A null message is replaced because instance::run() recognises a failure by a text that is not
// empty.
void State::SkipWithError(const char* message) { error_ = message ? message : "skipped"; }

namespace internal {

Benchmark::Benchmark(std::string name, std::function<void(State&)> function)
    : name_(static_cast<std::string&&>(name)), function_(static_cast<std::function<void(State&)>&&>(function)) {}

// Each call adds a set of its own, so Arg(16)->Arg(200) makes two instances, while Args() adds one
// set of several values.
Benchmark* Benchmark::Arg(std::int64_t value) {
    arguments_.push_back({value});
    return this;
}

Benchmark* Benchmark::Args(std::initializer_list<std::int64_t> values) {
    arguments_.emplace_back(values);
    return this;
}

Benchmark* Benchmark::Apply(void (*apply)(Benchmark*)) {
    apply(this);
    return this;
}

Benchmark* registerBenchmark(const char* name, std::function<void(State&)> function) {
    registry().push_back(new Benchmark(name, static_cast<std::function<void(State&)>&&>(function)));
    return registry().back();
}

}  // namespace internal
}  // namespace benchmark

int main(int argc, char** argv) {
    using namespace benchmark;
    bench_rounds::options chosen;
    chosen.library = "zorv bench harness";
    std::string filter = ".";
    const std::string filterFlag = "--benchmark_filter=";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.compare(0, filterFlag.size(), filterFlag) == 0) {
            // The timing's own flags are tried next; other flags beginning with "--benchmark_" are
            // accepted without effect, and anything else ends the program with 2.
            filter = argument.substr(filterFlag.size());
        } else if (!bench_rounds::takeFlag(argv[i], chosen) && argument.compare(0, 12, "--benchmark_") != 0) {
            std::fprintf(stderr, "unknown argument: %s\n", argv[i]);
            return 2;
        }
    }

    const std::regex selected(filter);
    std::vector<instance> instances;
    for (const internal::Benchmark* registered : registry()) {
        std::vector<std::vector<std::int64_t>> sets = registered->argumentSets();
        // A benchmark without arguments gets one empty set, since otherwise the loop would make no
        // instance of it.
        if (sets.empty()) sets.emplace_back();
        for (const auto& arguments : sets) {
            instance one(*registered, arguments);
            if (std::regex_search(one.name(), selected)) instances.push_back(one);
        }
    }
    std::vector<bench_rounds::entry> entries;
    // The entries point into `instances`, which must not grow from here on, because growth could
    // move the names and objects.
    for (instance& one : instances) entries.push_back({one.name().c_str(), &one});
    return bench_rounds::runRounds(entries.data(), static_cast<int>(entries.size()), chosen);
}

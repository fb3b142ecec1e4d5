#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

namespace benchmark {
namespace {

using clock_type = std::chrono::steady_clock;

std::int64_t now() { return clock_type::now().time_since_epoch().count(); }

double toSeconds(std::int64_t ticks) {
    return static_cast<double>(ticks) * clock_type::period::num / clock_type::period::den;
}

std::vector<internal::Benchmark*>& registry() {
    static std::vector<internal::Benchmark*> benchmarks;
    return benchmarks;
}

struct options {
    std::string filter = ".";
    int repetitions = 1;
    double minTime = 0.5;
    bool interleave = false;
    std::string out;
};

bool takeFlag(const std::string& argument, const char* name, std::string& value) {
    const std::string prefix = std::string("--") + name + "=";
    if (argument.compare(0, prefix.size(), prefix) != 0) return false;
    value = argument.substr(prefix.size());
    return true;
}

options parse(int argc, char** argv) {
    options parsed;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        std::string value;
        if (takeFlag(argument, "benchmark_filter", value)) {
            parsed.filter = value;
        } else if (takeFlag(argument, "benchmark_repetitions", value)) {
            parsed.repetitions = std::max(1, std::atoi(value.c_str()));
        } else if (takeFlag(argument, "benchmark_min_time", value)) {
            parsed.minTime = std::atof(value.c_str());
        } else if (takeFlag(argument, "benchmark_enable_random_interleaving", value)) {
            parsed.interleave = value == "true" || value == "1";
        } else if (takeFlag(argument, "benchmark_out", value)) {
            parsed.out = value;
        } else if (argument.compare(0, 12, "--benchmark_") != 0) {
            std::fprintf(stderr, "unknown argument: %s\n", argument.c_str());
            std::exit(2);
        }
    }
    return parsed;
}

// One benchmark with one set of arguments, and what its repetitions measured.
struct instance {
    const internal::Benchmark* benchmark;
    std::vector<std::int64_t> arguments;
    std::string name;
    std::int64_t iterations = 0;
    std::string error;
    std::vector<double> nanoseconds;                    // per iteration, one per repetition
    std::vector<std::map<std::string, double>> counters;  // one per repetition
};

std::string nameOf(const internal::Benchmark& benchmark, const std::vector<std::int64_t>& arguments) {
    std::string name = benchmark.name();
    for (std::int64_t argument : arguments) name += "/" + std::to_string(argument);
    return name;
}

// Runs `iterations` of the instance; false (with the message kept) when it skipped.
bool runOnce(instance& one, std::int64_t iterations, double& seconds, std::map<std::string, double>& counters) {
    State state(iterations, one.arguments);
    one.benchmark->run(state);
    if (!state.error().empty()) {
        one.error = state.error();
        return false;
    }
    seconds = state.seconds();
    counters = state.counters;
    return true;
}

// Grows the iteration count until one run lasts min_time, as Google Benchmark does.
void calibrate(instance& one, double minTime) {
    std::int64_t iterations = 1;
    for (;;) {
        double seconds = 0;
        std::map<std::string, double> counters;
        if (!runOnce(one, iterations, seconds, counters)) return;
        if (seconds >= minTime || iterations >= 1000000000) break;
        const double factor = seconds > 0 ? std::min(10.0, std::max(1.5, minTime * 1.4 / seconds)) : 10.0;
        iterations = static_cast<std::int64_t>(static_cast<double>(iterations) * factor) + 1;
    }
    one.iterations = iterations;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void writeRun(std::FILE* out, bool& first, const std::string& name, const std::string& runName, const char* type,
              const char* aggregate, int repetition, std::int64_t iterations, double nanoseconds,
              const std::map<std::string, double>& counters) {
    std::fprintf(out, "%s    {\"name\": %s, \"run_name\": %s, \"run_type\": \"%s\", ", first ? "" : ",\n",
                 jsonText(name).c_str(), jsonText(runName).c_str(), type);
    if (aggregate) std::fprintf(out, "\"aggregate_name\": \"%s\", ", aggregate);
    std::fprintf(out, "\"repetition_index\": %d, \"iterations\": %lld, \"real_time\": %.6g, \"cpu_time\": %.6g, "
                      "\"time_unit\": \"ns\"",
                 repetition, static_cast<long long>(iterations), nanoseconds, nanoseconds);
    for (const auto& counter : counters) std::fprintf(out, ", %s: %.6g", jsonText(counter.first).c_str(), counter.second);
    std::fprintf(out, "}");
    first = false;
}

void writeJson(const std::string& path, const std::vector<instance>& instances) {
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    char date[32];
    const std::time_t seconds = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::localtime(&seconds));
    std::fprintf(out, "{\n  \"context\": {\"date\": \"%s\", \"num_cpus\": %u, \"mhz_per_cpu\": 0, "
                      "\"library\": \"zorv bench harness\"},\n  \"benchmarks\": [\n",
                 date, std::thread::hardware_concurrency());
    bool first = true;
    for (const instance& one : instances) {
        if (!one.error.empty()) {
            std::fprintf(out, "%s    {\"name\": %s, \"run_name\": %s, \"run_type\": \"iteration\", "
                              "\"error_occurred\": true, \"error_message\": %s}",
                         first ? "" : ",\n", jsonText(one.name).c_str(), jsonText(one.name).c_str(),
                         jsonText(one.error).c_str());
            first = false;
            continue;
        }
        for (std::size_t k = 0; k < one.nanoseconds.size(); ++k) {
            writeRun(out, first, one.name, one.name, "iteration", nullptr, static_cast<int>(k), one.iterations,
                     one.nanoseconds[k], one.counters[k]);
        }
        std::map<std::string, double> medians;
        for (const auto& counter : one.counters.front()) {
            std::vector<double> values;
            for (const auto& repetition : one.counters) values.push_back(repetition.at(counter.first));
            medians[counter.first] = median(values);
        }
        writeRun(out, first, one.name + "_median", one.name, "aggregate", "median", 0, one.iterations,
                 median(one.nanoseconds), medians);
    }
    std::fprintf(out, "\n  ]\n}\n");
    std::fclose(out);
}

}  // namespace

State::iterator State::begin() {
    started_ = now();
    return iterator(this, iterations_);
}

void State::stopClock() { seconds_ = toSeconds(now() - started_); }

void State::SkipWithError(const char* message) { error_ = message ? message : "skipped"; }

namespace internal {

Benchmark::Benchmark(std::string name, std::function<void(State&)> function)
    : name_(static_cast<std::string&&>(name)), function_(static_cast<std::function<void(State&)>&&>(function)) {}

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
    const options parsed = parse(argc, argv);
    const std::regex filter(parsed.filter);
    std::vector<instance> instances;
    for (const internal::Benchmark* registered : registry()) {
        std::vector<std::vector<std::int64_t>> sets = registered->argumentSets();
        if (sets.empty()) sets.emplace_back();
        for (const auto& arguments : sets) {
            instance one{registered, arguments, nameOf(*registered, arguments)};
            if (std::regex_search(one.name, filter)) instances.push_back(one);
        }
    }
    for (instance& one : instances) calibrate(one, parsed.minTime);

    // Each round runs every benchmark once; with interleaving, in a new random order.
    std::vector<std::size_t> order(instances.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::mt19937 shuffle(12345);
    for (int round = 0; round < parsed.repetitions; ++round) {
        if (parsed.interleave) std::shuffle(order.begin(), order.end(), shuffle);
        for (std::size_t position : order) {
            instance& one = instances[position];
            if (!one.error.empty()) continue;
            double seconds = 0;
            std::map<std::string, double> counters;
            if (!runOnce(one, one.iterations, seconds, counters)) continue;
            one.nanoseconds.push_back(seconds * 1e9 / static_cast<double>(one.iterations));
            one.counters.push_back(counters);
        }
    }

    std::printf("%-48s %14s %12s\n", "Benchmark (median)", "Time", "Iterations");
    for (const instance& one : instances) {
        if (!one.error.empty()) {
            std::printf("%-48s ERROR: %s\n", one.name.c_str(), one.error.c_str());
            continue;
        }
        std::printf("%-48s %11.1f ns %12lld", one.name.c_str(), median(one.nanoseconds),
                    static_cast<long long>(one.iterations));
        for (const auto& counter : one.counters.back()) std::printf(" %s=%g", counter.first.c_str(), counter.second);
        std::printf("\n");
    }
    if (!parsed.out.empty()) writeJson(parsed.out, instances);
    return 0;
}

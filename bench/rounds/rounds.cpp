/*
 * Times a list of candidates and reports the median time per iteration of each. runRounds first
 * calibrates an iteration count for each entry, then runs the entries round by round with that
 * count fixed, so that slow changes of the machine spread over all of them. The figures stay in
 * one array of measured, parallel to the entries, which the printed table and writeJson both read.
 * A non-empty error text marks an entry as skipped from then on. takeFlag fills the options and
 * has to run before runRounds.
 */
#include "rounds.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Declared here: Wine's <windows.h> does not compile for the MSVC-ABI target.
extern "C" {
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
__declspec(dllimport) unsigned long __stdcall GetActiveProcessorCount(unsigned short group);
}

namespace bench_rounds {

// Setting a name again overwrites its value, so a name holds one slot. Once kMaxCounters names are
// in use, a new name is dropped without an error.
void sample::setCounter(const char* name, double value) {
    for (int i = 0; i < counterCount; ++i) {
        if (std::strcmp(counterNames[i], name) == 0) {
            counterValues[i] = value;
            return;
        }
    }
    if (counterCount == kMaxCounters) return;
    std::snprintf(counterNames[counterCount], sizeof counterNames[counterCount], "%s", name);
    counterValues[counterCount++] = value;
}

// A null or empty reason becomes "skipped", because the rest of the code tells a failure by
// error[0] being non-zero.
void sample::fail(const char* why) { std::snprintf(error, sizeof error, "%s", why && *why ? why : "skipped"); }

// Raw counter units, meaningful only as a start value for secondsSince.
long long ticks() {
    long long count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

double secondsSince(long long start) {
    static long long frequency = 0;
    const long long elapsed = ticks() - start;
    // The frequency is asked for once and kept. The query comes after the elapsed ticks are taken,
    // so its cost stays out of the measured time.
    if (!frequency) QueryPerformanceFrequency(&frequency);
    return static_cast<double>(elapsed) / static_cast<double>(frequency);
}

namespace {

// Matches "--name=value" and points value into the argument itself, without a copy; on a mismatch
// value is left as it was. The test for "=" keeps benchmark_out from matching a longer flag that
// starts the same way.
bool takeValue(const char* argument, const char* name, const char*& value) {
    const std::size_t length = std::strlen(name);
    if (std::strncmp(argument, "--", 2) != 0 || std::strncmp(argument + 2, name, length) != 0 ||
        argument[2 + length] != '=') {
        return false;
    }
    // Skips the two dashes, the name and the "=": for benchmark_out, 13 characters long, the value
    // starts at index 16.
    value = argument + 3 + length;
    return true;
}

// One entry's figures: its iterations per run, and its time per iteration and its
// counters in every round.
struct measured {
    // Stays 0 when calibration fails; such an entry is passed over before anything divides by it.
    long long iterations = 0;
    sample first;  // the calibrated run: the counters' names, or why the entry skipped
    // One value a round, allocated and freed by runRounds.
    double* nanoseconds = nullptr;
    double* counters = nullptr;  // kMaxCounters a round
};

// Grows the iteration count until one run lasts minTime, as Google Benchmark does.
void calibrate(const entry& one, measured& into, double minTime) {
    long long iterations = 1;
    for (;;) {
        // A fresh sample for each try, so that no counter of a shorter run is carried over.
        into.first = sample();
        one.what->run(iterations, into.first);
        if (into.first.error[0]) return;
        const double seconds = into.first.seconds;
        // The second test ends the growth for a body too quick to ever reach minTime.
        if (seconds >= minTime || iterations >= 1000000000) break;
        // Aims 40% past minTime so that the next run probably suffices: with minTime 0.1 and a run
        // of 0.02 s the factor is 7, and 100 iterations become 701. A run of no measurable time
        // gives 10.
        double factor = seconds > 0 ? minTime * 1.4 / seconds : 10.0;
        // Kept within 1.5 and 10: a very short run is too noisy to extrapolate far from, and a
        // near miss still has to grow clearly.
        factor = factor > 10 ? 10 : factor < 1.5 ? 1.5 : factor;
        iterations = static_cast<long long>(static_cast<double>(iterations) * factor) + 1;
    }
    into.iterations = iterations;
}

int compareDoubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y;
}

// The median of `count` values `stride` apart.
double median(const double* values, int count, int stride) {
    double* sorted = static_cast<double*>(std::malloc(sizeof(double) * static_cast<std::size_t>(count)));
    for (int i = 0; i < count; ++i) sorted[i] = values[i * stride];
    std::qsort(sorted, static_cast<std::size_t>(count), sizeof(double), compareDoubles);
    const int middle = count / 2;
    const double value = count % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    std::free(sorted);
    return value;
}

// `text` and `suffix` as one JSON string.
void writeText(std::FILE* out, const char* text, const char* suffix = "") {
    std::fputc('"', out);
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\') std::fputc('\\', out);
        std::fputc(*c, out);
    }
    std::fprintf(out, "%s\"", suffix);
}

// Writes one JSON object, for a single round or for the median. The separator goes before the
// object, and `first` is cleared here, so the list never ends in a comma. The one measured time is
// written as both real and cpu time.
void writeRun(std::FILE* out, bool& first, const char* name, const char* suffix, const char* type,
              const char* aggregate, int repetition, long long iterations, double nanoseconds, const sample& names,
              const double* counters) {
    std::fprintf(out, "%s    {\"name\": ", first ? "" : ",\n");
    writeText(out, name, suffix);
    std::fprintf(out, ", \"run_name\": ");
    writeText(out, name);
    std::fprintf(out, ", \"run_type\": \"%s\", ", type);
    if (aggregate) std::fprintf(out, "\"aggregate_name\": \"%s\", ", aggregate);
    std::fprintf(out, "\"repetition_index\": %d, \"iterations\": %lld, \"real_time\": %.6g, \"cpu_time\": %.6g, "
                      "\"time_unit\": \"ns\"",
                 repetition, iterations, nanoseconds, nanoseconds);
    for (int k = 0; k < names.counterCount; ++k) {
        std::fprintf(out, ", ");
        writeText(out, names.counterNames[k]);
        std::fprintf(out, ": %.6g", counters[k]);
    }
    std::fprintf(out, "}");
    first = false;
}

bool writeJson(const options& chosen, const entry* entries, const measured* figures, int count) {
    std::FILE* out = std::fopen(chosen.out, "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", chosen.out);
        return false;
    }
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    std::fprintf(out, "{\n  \"context\": {\"date\": \"%s\", \"num_cpus\": %lu, \"mhz_per_cpu\": 0, \"library\": ",
                 date, GetActiveProcessorCount(0xFFFF));
    writeText(out, chosen.library);
    std::fprintf(out, "},\n  \"benchmarks\": [\n");
    bool first = true;
    for (int e = 0; e < count; ++e) {
        const measured& one = figures[e];
        // A skipped entry gets one object with its message in place of its rounds and median.
        if (one.first.error[0]) {
            std::fprintf(out, "%s    {\"name\": ", first ? "" : ",\n");
            writeText(out, entries[e].name);
            std::fprintf(out, ", \"run_name\": ");
            writeText(out, entries[e].name);
            std::fprintf(out, ", \"run_type\": \"iteration\", \"error_occurred\": true, \"error_message\": ");
            writeText(out, one.first.error);
            std::fprintf(out, "}");
            first = false;
            continue;
        }
        for (int round = 0; round < chosen.repetitions; ++round) {
            writeRun(out, first, entries[e].name, "", "iteration", nullptr, round, one.iterations,
                     one.nanoseconds[round], one.first, one.counters + round * kMaxCounters);
        }
        double medians[kMaxCounters];
        for (int k = 0; k < one.first.counterCount; ++k) {
            // Counter k of successive rounds lies kMaxCounters apart, hence the stride.
            medians[k] = median(one.counters + k, chosen.repetitions, kMaxCounters);
        }
        writeRun(out, first, entries[e].name, "_median", "aggregate", "median", 0, one.iterations,
                 median(one.nanoseconds, chosen.repetitions, 1), one.first, medians);
    }
    std::fprintf(out, "\n  ]\n}\n");
    // Closing flushes the buffered text, so a write that fails only then is still reported.
    return std::fclose(out) == 0;
}

}  // namespace

bool takeFlag(const char* argument, options& into) {
    const char* value = nullptr;
    if (takeValue(argument, "benchmark_repetitions", value)) {
        const int repetitions = std::atoi(value);
        // At least one round, also for text that is no number; the medians and the last-round
        // lookup in runRounds depend on it.
        into.repetitions = repetitions > 1 ? repetitions : 1;
    } else if (takeValue(argument, "benchmark_min_time", value)) {
        into.minTime = std::atof(value);
    } else if (takeValue(argument, "benchmark_enable_random_interleaving", value)) {
        into.interleave = std::strcmp(value, "true") == 0 || std::strcmp(value, "1") == 0;
    } else if (takeValue(argument, "benchmark_out", value)) {
        // Keeps the pointer, so the argument must outlive the options.
        into.out = value;
    } else {
        return false;
    }
    return true;
}

int runRounds(const entry* entries, int count, const options& chosen) {
    const int rounds = chosen.repetitions;
    measured* figures = new measured[static_cast<std::size_t>(count)];
    for (int e = 0; e < count; ++e) {
        calibrate(entries[e], figures[e], chosen.minTime);
        // Allocated for skipped entries too, so the clean-up needs no special case. The zeros
        // matter for counters: one that a round does not report counts as 0 there.
        figures[e].nanoseconds = new double[static_cast<std::size_t>(rounds)]();
        figures[e].counters = new double[static_cast<std::size_t>(rounds) * kMaxCounters]();
    }

    // Each round runs every entry once; with interleaving, in a new random order.
    int* order = new int[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i) order[i] = i;
    // A fixed seed gives the same sequence of orders in every run of the program.
    unsigned int seed = 12345;
    for (int round = 0; round < rounds; ++round) {
        // A Fisher-Yates shuffle, going on from the previous round's order. Without interleaving
        // the loop ends at once and the entries keep their given order.
        for (int i = count - 1; chosen.interleave && i > 0; --i) {
            seed = seed * 1103515245u + 12345u;
            // Takes the upper bits, as the low bits of such a generator repeat with short periods;
            // j lies in 0 to i.
            const int j = static_cast<int>((seed >> 16) % static_cast<unsigned int>(i + 1));
            const int swapped = order[i];
            order[i] = order[j];
            order[j] = swapped;
        }
        for (int i = 0; i < count; ++i) {
            measured& one = figures[order[i]];
            if (one.first.error[0]) continue;
            sample result;
            entries[order[i]].what->run(one.iterations, result);
            if (result.error[0]) {  // a skip in the rounds leaves the entry without figures
                // Replaces the calibrated sample, so later rounds, the table and the JSON all see
                // the error and ignore the rounds already measured.
                one.first = result;
                continue;
            }
            // For example, 0.1 s over 1000000 iterations is 100 ns.
            one.nanoseconds[round] = result.seconds * 1e9 / static_cast<double>(one.iterations);
            for (int k = 0; k < one.first.counterCount; ++k) {
                for (int r = 0; r < result.counterCount; ++r) {
                    // Matched by name, not by position, because a run may set its counters in
                    // another order. The slot follows the calibrated run; a name that run did not
                    // have is ignored.
                    if (std::strcmp(result.counterNames[r], one.first.counterNames[k]) == 0) {
                        one.counters[round * kMaxCounters + k] = result.counterValues[r];
                    }
                }
            }
        }
    }

    std::printf("%-48s %14s %12s\n", "Benchmark (median)", "Time", "Iterations");
    for (int e = 0; e < count; ++e) {
        const measured& one = figures[e];
        if (one.first.error[0]) {
            std::printf("%-48s ERROR: %s\n", entries[e].name, one.first.error);
            continue;
        }
        std::printf("%-48s %11.1f ns %12lld", entries[e].name, median(one.nanoseconds, rounds, 1), one.iterations);
        for (int k = 0; k < one.first.counterCount; ++k) {
            // The table shows the counters of the last round, while the JSON has their medians.
            std::printf(" %s=%g", one.first.counterNames[k], one.counters[(rounds - 1) * kMaxCounters + k]);
        }
        std::printf("\n");
    }
    const bool written = !chosen.out || writeJson(chosen, entries, figures, count);

    for (int e = 0; e < count; ++e) {
        delete[] figures[e].nanoseconds;
        delete[] figures[e].counters;
    }
    delete[] figures;
    delete[] order;
    // Only a failed write of the JSON gives 1; skipped entries do not change the result.
    return written ? 0 : 1;
}

}  // namespace bench_rounds

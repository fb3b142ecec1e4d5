// The timing of the Windows benchmark programs: the harness that runs the benchmark
// sources in the MinGW build (bench/harness/) and the event rounds of the MSVC-ABI
// build (bench/msvc_abi/). It calibrates every candidate until one run lasts the
// minimum time, then runs the rounds, each running every candidate once (in a new
// random order when interleaving), so that the k-th runs of two candidates met the same
// state of the machine; it prints each candidate's median and writes Google
// Benchmark's JSON: every round as an "iteration" run, then the median of each, as
// bench/report.py reads it.
//
// The C runtime and the system's clock only: the MSVC-ABI build has no compiled C++
// library.
#pragma once

namespace bench_rounds {

constexpr int kMaxCounters = 8;

// What one timed run of a candidate measured: the seconds of its iterations and its
// counters per iteration, or why it could not run.
struct sample {
    double seconds = 0;
    int counterCount = 0;
    char counterNames[kMaxCounters][32] = {};
    double counterValues[kMaxCounters] = {};
    char error[256] = {};  // not empty: the candidate skipped, for this reason

    void setCounter(const char* name, double value);
    void fail(const char* why);
};

// One thing to time: runs its body `iterations` times, timing only that, into `result`.
class candidate {
public:
    virtual void run(long long iterations, sample& result) = 0;

protected:
    ~candidate() = default;
};

struct entry {
    const char* name;  // as Google Benchmark names it: "BM_Event_ButtonPress/16"
    candidate* what;
};

struct options {
    int repetitions = 1;      // the rounds
    double minTime = 0.5;     // seconds, the least one calibrated run lasts
    bool interleave = false;  // a new random order every round
    const char* out = nullptr;  // the JSON file; none when null
    const char* library = "zorv bench rounds";  // the JSON's context.library
};

// Takes one of the flags above, in Google Benchmark's spelling (--benchmark_repetitions=N,
// --benchmark_min_time=SECONDS, --benchmark_enable_random_interleaving=true|false,
// --benchmark_out=FILE); false when `argument` is none of them.
bool takeFlag(const char* argument, options& into);

// The clock: now, in its ticks, and the seconds since `start`.
long long ticks();
double secondsSince(long long start);

// Times every entry as above; the process's exit code: 0, or 1 when the JSON could not
// be written (a candidate that skips is reported as an error run, not as a failure).
int runRounds(const entry* entries, int count, const options& chosen);

}  // namespace bench_rounds

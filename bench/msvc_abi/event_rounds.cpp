// Whole events through the panel script DLL built in the platform compiler's ABI,
// against the hand-written C script (c_script.h) built in the same ABI, run under Wine.
// This build has the C runtime but not the C++ library's compiled parts, so neither
// Google Benchmark nor the harness is here: this program times the same four events
// as the event benchmarks (press with a 16- and a 200-character entry text, status
// event, parent command) in 15 rounds, each running every candidate once in a shuffled
// order, and writes the rounds as Google Benchmark's JSON, for bench/report.py. Before
// timing, each event's commands from the DLL and from the C script are compared.
//
// usage: event_rounds (the program start-up of this build passes no arguments); the
// JSON goes to event_rounds.json in the current folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <zorv/zorv_records.h>

#include "bench_host.h"
#include "c_script.h"

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) int __stdcall QueryPerformanceCounter(long long* count);
__declspec(dllimport) int __stdcall QueryPerformanceFrequency(long long* frequency);
}

namespace {

constexpr int kRounds = 15;
constexpr const char* kOut = "event_rounds.json";
constexpr double kSecondsPerRun = 0.1;

long long ticks() {
    long long count = 0;
    QueryPerformanceCounter(&count);
    return count;
}

double secondsOf(long long elapsed) {
    static long long frequency = 0;
    if (!frequency) QueryPerformanceFrequency(&frequency);
    return static_cast<double>(elapsed) / static_cast<double>(frequency);
}

// A bench_host that also keeps the commands of one event, to compare two scripts.
class recording_host : public bench_host {
public:
    using bench_host::bench_host;
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_COMMAND && used_ + std::strlen(static_cast<const char*>(payload)) + 2 < sizeof kept_) {
            const std::size_t length = std::strlen(static_cast<const char*>(payload));
            std::memcpy(kept_ + used_, payload, length);
            used_ += length;
            kept_[used_++] = '\n';
            kept_[used_] = '\0';
        }
        return bench_host::notify(payload, kind);
    }
    void clear() { used_ = 0, kept_[0] = '\0'; }
    const char* kept() const { return kept_; }

private:
    char kept_[2048] = {};
    std::size_t used_ = 0;
};

// An event: its payload and the TG reply its host gives.
struct event {
    const char* name;  // as the native benchmarks name it, after "BM_Event_" / "BM_CScript_"
    int kind;
    void* payload;
    const char* reply;
};

// A candidate: one script, the host it talks to, and its time per event in each round.
struct candidate {
    char name[64];
    const event* what;
    zorv_client_callback* script;
    bench_host* host;
    long long iterations;
    double nanoseconds[kRounds];
};

double runOnce(candidate& one, long long iterations) {
    zorv_client_callback* const script = one.script;
    const long long start = ticks();
    for (long long i = 0; i < iterations; ++i) script->notify(one.what->payload, one.what->kind);
    return secondsOf(ticks() - start);
}

void calibrate(candidate& one) {
    long long iterations = 1;
    for (double seconds = runOnce(one, iterations); seconds < kSecondsPerRun; seconds = runOnce(one, iterations)) {
        const double factor = seconds > 0 ? kSecondsPerRun * 1.4 / seconds : 10.0;
        iterations = static_cast<long long>(static_cast<double>(iterations) * (factor > 10 ? 10 : factor < 1.5 ? 1.5 : factor)) + 1;
    }
    one.iterations = iterations;
}

int compareDoubles(const void* a, const void* b) {
    const double x = *static_cast<const double*>(a), y = *static_cast<const double*>(b);
    return x < y ? -1 : x > y;
}

double median(const double* values) {
    double sorted[kRounds];
    std::memcpy(sorted, values, sizeof sorted);
    std::qsort(sorted, kRounds, sizeof(double), compareDoubles);
    return sorted[kRounds / 2];
}

void writeJson(std::FILE* out, const candidate* candidates, int count) {
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", std::localtime(&now));
    std::fprintf(out, "{\n  \"context\": {\"date\": \"%s\", \"library\": \"event_rounds\"},\n  \"benchmarks\": [\n",
                 date);
    for (int c = 0; c < count; ++c) {
        const candidate& one = candidates[c];
        for (int round = 0; round < kRounds; ++round) {
            std::fprintf(out, "    {\"name\": \"%s\", \"run_name\": \"%s\", \"run_type\": \"iteration\", "
                              "\"repetition_index\": %d, \"iterations\": %lld, \"real_time\": %.6g, "
                              "\"time_unit\": \"ns\"},\n",
                         one.name, one.name, round, one.iterations, one.nanoseconds[round]);
        }
        std::fprintf(out, "    {\"name\": \"%s_median\", \"run_name\": \"%s\", \"run_type\": \"aggregate\", "
                          "\"aggregate_name\": \"median\", \"iterations\": %lld, \"real_time\": %.6g, "
                          "\"time_unit\": \"ns\"}%s\n",
                     one.name, one.name, one.iterations, median(one.nanoseconds), c + 1 < count ? "," : "");
    }
    std::fprintf(out, "  ]\n}\n");
}

}  // namespace

int main() {
    void* module = LoadLibraryA(ZORV_PANEL_MODULE);
    const auto load = module ? reinterpret_cast<zorv_load_function>(GetProcAddress(module, ZORV_LOAD_FUNCTION_NAME))
                             : nullptr;
    if (!load) {
        std::printf("cannot load %s\n", ZORV_PANEL_MODULE);
        return 1;
    }

    // The payloads: the host's records, as the native benchmarks build them.
    char shortReply[32] = "text=", longReply[256] = "text=";
    std::memset(shortReply + 5, 'e', 16);
    std::memset(longReply + 5, 'e', 200);
    control_record button = {{0, 0}, "1", "112", nullptr};
    alignas(4) char statusBytes[sizeof(status_record) + 16] = {};
    auto* status = reinterpret_cast<status_record*>(statusBytes);
    status->device = 15;
    status->index = 2;
    std::memset(status->text, 's', 16);
    char path[] = "panel.button.press=1";
    const event events[] = {
        {"ButtonPress/16", NOTIFY_CONTROL, &button, shortReply},
        {"ButtonPress/200", NOTIFY_CONTROL, &button, longReply},
        {"Status/16", NOTIFY_STATUS, status, nullptr},
        {"Parent", NOTIFY_PARENT, path, nullptr},
    };
    constexpr int kEvents = sizeof events / sizeof events[0];

    for (const event& e : events) {
        recording_host* const forModule = new recording_host(e.reply);
        recording_host* const forC = new recording_host(e.reply);
        zorv_client_callback* const shipped = load(forModule, "");
        zorv_client_callback* const plain = new c_script(forC);
        forModule->clear();
        forC->clear();
        shipped->notify(e.payload, e.kind);
        plain->notify(e.payload, e.kind);
        const bool same = std::strcmp(forModule->kept(), forC->kept()) == 0;
        zorv_destroy(shipped);
        zorv_destroy(plain);
        delete forModule;
        delete forC;
        if (!same) {
            std::printf("%s: the C script sends other commands than the module\n", e.name);
            return 1;
        }
    }

    bench_host* hosts[2 * kEvents];
    candidate candidates[2 * kEvents];
    for (int e = 0; e < kEvents; ++e) {
        for (int side = 0; side < 2; ++side) {
            candidate& one = candidates[2 * e + side];
            bench_host* host = hosts[2 * e + side] = new bench_host(events[e].reply);
            std::snprintf(one.name, sizeof one.name, "BM_%s_%s", side ? "CScript" : "Event", events[e].name);
            one.what = &events[e];
            one.host = host;
            one.script = side ? static_cast<zorv_client_callback*>(new c_script(host)) : load(host, "");
            calibrate(one);
        }
    }
    int order[2 * kEvents];
    for (int i = 0; i < 2 * kEvents; ++i) order[i] = i;
    unsigned int seed = 12345;
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 2 * kEvents - 1; i > 0; --i) {  // a new order each round
            seed = seed * 1103515245u + 12345u;
            const int j = static_cast<int>((seed >> 16) % static_cast<unsigned int>(i + 1));
            const int swapped = order[i];
            order[i] = order[j];
            order[j] = swapped;
        }
        for (int position : order) {
            candidate& one = candidates[position];
            one.nanoseconds[round] = runOnce(one, one.iterations) * 1e9 / static_cast<double>(one.iterations);
        }
    }

    for (const candidate& one : candidates) std::printf("%-32s %10.1f ns\n", one.name, median(one.nanoseconds));
    std::FILE* out = std::fopen(kOut, "w");
    if (!out) {
        std::printf("cannot write %s\n", kOut);
        return 1;
    }
    writeJson(out, candidates, 2 * kEvents);
    std::fclose(out);
    for (int i = 0; i < 2 * kEvents; ++i) {
        zorv_destroy(candidates[i].script);
        delete hosts[i];
    }
    return 0;
}

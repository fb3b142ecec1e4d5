// Whole events through the panel script DLL built in the platform compiler's ABI,
// against the hand-written C script (c_script.h) built in the same ABI, run under Wine.
// This build has the C runtime but not the C++ library's compiled parts, so neither
// Google Benchmark nor the harness is here: this program runs the same four events as
// the event benchmarks (bench_events.h: press with a 16- and a 200-character entry
// text, status event, parent command) on their timing (bench/rounds), in 15 rounds of
// every candidate once in a shuffled order, and writes the rounds as Google Benchmark's
// JSON, for bench/report.py. Before timing, each event's commands from the DLL and from
// the C script are compared.
//
// usage: event_rounds (the program start-up of this build passes no arguments); the
// JSON goes to event_rounds.json in the current folder.
#include <cstdio>

#include "bench_events.h"
#include "rounds.h"

extern "C" {
__declspec(dllimport) void* __stdcall LoadLibraryA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
}

namespace {

// Loaded at the first call and kept to the end; not a local static, whose guard the
// runtime layer does not provide.
void* panelModule = nullptr;

}  // namespace

zorv_load_function shippedLoadFunction() {
    if (!panelModule) panelModule = LoadLibraryA(ZORV_PANEL_MODULE);
    return panelModule ? reinterpret_cast<zorv_load_function>(GetProcAddress(panelModule, ZORV_LOAD_FUNCTION_NAME))
                       : nullptr;
}

namespace {

// One script with its own host, sent one event in every iteration.
template <typename Script>
class event_run final : public bench_rounds::candidate {
public:
    explicit event_run(bench_event& event) : event_(event), host_(event.tgReply(), event.xiReply()), script_(&host_) {}

    void run(long long iterations, bench_rounds::sample& result) override {
        void* const payload = event_.payload();
        const int kind = event_.kind();
        const long long start = bench_rounds::ticks();
        for (long long i = 0; i < iterations; ++i) script_.notify(payload, kind);
        result.seconds = bench_rounds::secondsSince(start);
    }

private:
    bench_event& event_;
    bench_host host_;
    Script script_;
};

}  // namespace

int main() {
    bench_event events[] = {
        bench_event(bench_event::press, 16),
        bench_event(bench_event::press, 200),
        bench_event(bench_event::status, 16),
        bench_event(bench_event::parent),
    };
    constexpr int kEvents = sizeof events / sizeof events[0];
    for (bench_event& event : events) {
        if (const char* why = differs<shipped_script>(event)) {
            std::printf("%s: %s\n", event.name(), why);
            return 1;
        }
    }

    char names[2 * kEvents][64];
    bench_rounds::entry entries[2 * kEvents];
    event_run<shipped_script>* modules[kEvents];
    event_run<c_panel_script>* plains[kEvents];
    for (int e = 0; e < kEvents; ++e) {
        modules[e] = new event_run<shipped_script>(events[e]);
        plains[e] = new event_run<c_panel_script>(events[e]);
        std::snprintf(names[2 * e], sizeof names[0], "BM_Event_%s", events[e].name());
        std::snprintf(names[2 * e + 1], sizeof names[0], "BM_CScript_%s", events[e].name());
        entries[2 * e] = {names[2 * e], modules[e]};
        entries[2 * e + 1] = {names[2 * e + 1], plains[e]};
    }
    bench_rounds::options chosen;
    chosen.repetitions = 15;
    chosen.minTime = 0.1;
    chosen.interleave = true;
    chosen.out = "event_rounds.json";
    chosen.library = "event_rounds";
    const int result = bench_rounds::runRounds(entries, 2 * kEvents, chosen);
    for (int e = 0; e < kEvents; ++e) {
        delete modules[e];
        delete plains[e];
    }
    return result;
}

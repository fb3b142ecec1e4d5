// One case of the benchmarks, run a given number of times, for counting its
// instructions under Valgrind (scripts/bench.sh runs each case at two counts and takes
// the difference, so that the start-up, the loading and the checks cancel):
//
//   zorv_icount CASE ITERATIONS
//
// CASE is a benchmark's name without "BM_": Event/ButtonPress/16, CScript/ButtonPress/16
// (also /200), Event/Status/16, CScript/Status/16, Event/Parent, CScript/Parent,
// Event/AckAll/N, CScript/AckAll/N (N alarm controls), Parse/L/S, ParseLimit/L/S (a
// path of L bytes with a dot every S, placed as the timed parse places it). Each event
// first checks that the C script sends the module's commands, as the timed runs do.
// Exit code 0, or 2 for an unknown case or a failed check.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "alarm_scripts.h"
#include "bench_events.h"
#include "bench_host.h"
#include "c_script.h"
#include "panel_script.h"
#include "parse_limit.h"
#include "zorv_module_loader.h"

zorv_load_function shippedLoadFunction() {
    static zorv_module module(ZORV_PANEL_MODULE);
    return module.isLoaded() ? module.loadFunction() : nullptr;
}

namespace {

template <typename Script, typename Module = shipped_script, typename Plain = c_panel_script>
int runEvent(bench_event::type what, long size, long long iterations) {
    bench_event event(what, size);
    if (const char* why = differs<Module, Plain>(event)) {
        std::fprintf(stderr, "%s: %s\n", event.name(), why);
        return 2;
    }
    bench_host host(event.tgReply(), event.xiReply());
    Script script(&host);
    if (!script.isMade()) return 2;
    void* const payload = event.payload();
    const int kind = event.kind();
    for (long long i = 0; i < iterations; ++i) {
        char* reply = script.notify(payload, kind);
        asm volatile("" : : "r"(reply) : "memory");
    }
    return 0;
}

int runParse(bool limit, std::size_t length, std::size_t spacing, long long iterations) {
    if (limit && !parse_limit::sameWork(parse_limit::makePath(length, spacing))) return 2;
    const parse_limit::placed_path path(length, spacing);
    for (long long i = 0; i < iterations; ++i) {
        if (limit) {
            parse_limit::limitParse(path.c_str());
        } else {
            parsed_command command(path.c_str());
            asm volatile("" : : "r"(&command) : "memory");
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorv_icount CASE ITERATIONS\n");
        return 2;
    }
    const std::string name = argv[1];
    const long long iterations = std::atoll(argv[2]);
    long a = 0, b = 0;
    char kind[32] = {}, event[32] = {};
    if (std::sscanf(name.c_str(), "%31[A-Za-z]/%31[A-Za-z]/%ld", kind, event, &a) >= 2) {
        const std::string k = kind, e = event;
        const bool module = k == "Event";
        if (k != "Event" && k != "CScript") return 2;
        if (e == "ButtonPress") {
            return module ? runEvent<shipped_script>(bench_event::press, a, iterations)
                          : runEvent<c_panel_script>(bench_event::press, a, iterations);
        }
        if (e == "Status") {
            return module ? runEvent<shipped_script>(bench_event::status, a, iterations)
                          : runEvent<c_panel_script>(bench_event::status, a, iterations);
        }
        if (e == "Parent") {
            return module ? runEvent<shipped_script>(bench_event::parent, 0, iterations)
                          : runEvent<c_panel_script>(bench_event::parent, 0, iterations);
        }
        if (e == "AckAll") {
            return module ? runEvent<alarm_script, alarm_script, c_alarm_script>(bench_event::acknowledgeAll, a, iterations)
                          : runEvent<c_alarm_script, alarm_script, c_alarm_script>(bench_event::acknowledgeAll, a,
                                                                                  iterations);
        }
        return 2;
    }
    if (std::sscanf(name.c_str(), "%31[A-Za-z]/%ld/%ld", kind, &a, &b) == 3) {
        const std::string k = kind;
        if (k != "Parse" && k != "ParseLimit") return 2;
        return runParse(k == "ParseLimit", static_cast<std::size_t>(a), static_cast<std::size_t>(b), iterations);
    }
    return 2;
}

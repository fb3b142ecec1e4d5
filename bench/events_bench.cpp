// Whole events through notify with the smallest host: a button press (TG answered
// with an entry text of 16 or 200 characters from the host's heap, then IW), a status
// event, a parent command, an ignored event, and the alarm acknowledgement over 1, 100,
// 10,000 and 100,000 alarm controls. The script is the shipped module, loaded from its
// file through its export as a host loads it; the acknowledgement, which needs alarm
// handling switched on by a derived script, runs on the framework linked in. Each but
// the ignored event also runs through a hand-written C script (c_script.h), whose
// commands are first checked to be the module's.
#include <benchmark/benchmark.h>

#include "allocation_counter.h"
#include "alarm_scripts.h"
#include "bench_events.h"
#include "bench_host.h"
#include "c_script.h"
#include "panel_script.h"
#include "zorv_module_loader.h"

zorv_load_function shippedLoadFunction() {
    static zorv_module module(ZORV_PANEL_MODULE);
    return module.isLoaded() ? module.loadFunction() : nullptr;
}

namespace {

using allocation_counter::measure;

// The event `What` (of the benchmark's size, where it has one) through `Script`, once
// the C script `Plain` is seen to send what `Module` sends for it.
template <typename Script, bench_event::type What, typename Module = shipped_script, typename Plain = c_panel_script>
void run(benchmark::State& state) {
    bench_event event(What, What == bench_event::parent ? 0 : state.range(0));
    if (const char* why = differs<Module, Plain>(event)) {
        state.SkipWithError(why);
        return;
    }
    bench_host host(event.tgReply(), event.xiReply());
    Script script(&host);
    measure(state, [&] { benchmark::DoNotOptimize(script.notify(event.payload(), event.kind())); });
}

template <typename Script>
void acknowledgeAllWith(benchmark::State& state) {
    run<Script, bench_event::acknowledgeAll, alarm_script, c_alarm_script>(state);
    state.SetComplexityN(state.range(0));
}

void BM_Event_ButtonPress(benchmark::State& state) { run<shipped_script, bench_event::press>(state); }
void BM_CScript_ButtonPress(benchmark::State& state) { run<c_panel_script, bench_event::press>(state); }
void BM_Event_Status(benchmark::State& state) { run<shipped_script, bench_event::status>(state); }
void BM_CScript_Status(benchmark::State& state) { run<c_panel_script, bench_event::status>(state); }
void BM_Event_Parent(benchmark::State& state) { run<shipped_script, bench_event::parent>(state); }
void BM_CScript_Parent(benchmark::State& state) { run<c_panel_script, bench_event::parent>(state); }
void BM_Event_AckAll(benchmark::State& state) { acknowledgeAllWith<alarm_script>(state); }
void BM_CScript_AckAll(benchmark::State& state) { acknowledgeAllWith<c_alarm_script>(state); }

void BM_Event_Ignored(benchmark::State& state) {
    bench_event other(bench_event::ignored);
    bench_host host;
    shipped_script script(&host);
    if (!script.isMade()) {
        state.SkipWithError("the shipped module did not load");
        return;
    }
    measure(state, [&] { script.notify(other.payload(), other.kind()); });
}

}  // namespace

BENCHMARK(BM_Event_ButtonPress)->Arg(16)->Arg(200);
BENCHMARK(BM_CScript_ButtonPress)->Arg(16)->Arg(200);
BENCHMARK(BM_Event_Status)->Arg(16);
BENCHMARK(BM_CScript_Status)->Arg(16);
BENCHMARK(BM_Event_Parent);
BENCHMARK(BM_CScript_Parent);
BENCHMARK(BM_Event_Ignored);
BENCHMARK(BM_Event_AckAll)->Arg(1)->Arg(100)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);
BENCHMARK(BM_CScript_AckAll)->Arg(1)->Arg(100)->Arg(10000)->Arg(100000)->Complexity(benchmark::oN);

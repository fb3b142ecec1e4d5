// Whole events through notify with the smallest host: a button press (TG answered
// with a short text, then IW), a status event, a parent command, an ignored event,
// and the alarm acknowledgement over 1, 100 and 10,000 alarm controls.
#include <benchmark/benchmark.h>

#include <string>

#include "allocation_counter.h"
#include "bench_host.h"
#include "host_payloads.h"
#include "panel_script.h"

namespace {

using allocation_counter::measure;

void BM_Event_ButtonPress(benchmark::State& state) {
    bench_host host("text=ABC");
    PanelScript script(&host, "");
    control_payload button("1", "112", "pressed");
    measure(state, [&] { script.notify(button.record(), NOTIFY_CONTROL); });
}

void BM_Event_Status(benchmark::State& state) {
    bench_host host;
    PanelScript script(&host, "");
    status_payload status(15, 2, "ABC");
    measure(state, [&] { script.notify(status.record(), NOTIFY_STATUS); });
}

void BM_Event_Parent(benchmark::State& state) {
    bench_host host;
    PanelScript script(&host, "");
    std::string path = "panel.button.press=1";
    measure(state, [&] { benchmark::DoNotOptimize(script.notify(path.data(), NOTIFY_PARENT)); });
}

void BM_Event_Ignored(benchmark::State& state) {
    bench_host host;
    PanelScript script(&host, "");
    control_payload other("2", "999", "pressed");
    measure(state, [&] { script.notify(other.record(), NOTIFY_CONTROL); });
}

class alarm_script : public PanelScript {
public:
    explicit alarm_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") { alarmHandling = true; }
};

void BM_Event_AckAll(benchmark::State& state) {
    std::string list;
    for (long i = 0; i < state.range(0); ++i) list += (i ? "," : "") + std::string("alm_") + std::to_string(i);
    bench_host host("value=1", list.c_str());
    alarm_script script(&host);
    control_payload ackAll("1", "AckAll", "pressed");
    measure(state, [&] { script.notify(ackAll.record(), NOTIFY_CONTROL); });
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_Event_ButtonPress);
BENCHMARK(BM_Event_Status);
BENCHMARK(BM_Event_Parent);
BENCHMARK(BM_Event_Ignored);
BENCHMARK(BM_Event_AckAll)->Arg(1)->Arg(100)->Arg(10000)->Complexity(benchmark::oN);

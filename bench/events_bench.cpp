// Whole events through notify with the smallest host: a button press (TG answered
// with an entry text of 16 or 200 characters from the host's heap, then IW), a status
// event, a parent command, an ignored event, and the alarm acknowledgement over 1, 100,
// 10,000 and 100,000 alarm controls. Each but the ignored event also runs through a
// hand-written C script (c_script.h), whose commands are first checked to be the
// module's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_host.h"
#include "c_script.h"
#include "host_payloads.h"
#include "panel_script.h"

namespace {

using allocation_counter::measure;

std::string entryReply(long length) { return "text=" + std::string(static_cast<std::size_t>(length), 'e'); }

// A host that keeps every command, to compare two scripts' output.
class recording_bench_host : public bench_host {
public:
    using bench_host::bench_host;
    char* notify(void* payload, int kind) override {
        if (kind == NOTIFY_COMMAND) commands.emplace_back(static_cast<const char*>(payload));
        return bench_host::notify(payload, kind);
    }
    std::vector<std::string> commands;
};

class alarm_script : public PanelScript {
public:
    explicit alarm_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") { alarmHandling = true; }
};

// True when the C script sends what the module sends for `event` (kind `kind`).
bool sameCommands(const std::string& reply, void* event, int kind, const char* list = nullptr) {
    recording_bench_host forModule(reply.c_str(), list), forC(reply.c_str(), list);
    alarm_script module(&forModule);
    c_script plain(&forC, true);
    forModule.commands.clear();
    module.notify(event, kind);
    plain.notify(event, kind);
    return forModule.commands == forC.commands;
}

template <typename Script>
void pressWith(benchmark::State& state) {
    const std::string reply = entryReply(state.range(0));
    control_payload button("1", "112", "pressed");
    if (!sameCommands(reply, button.record(), NOTIFY_CONTROL)) {
        state.SkipWithError("the C script sends other commands than the module");
        return;
    }
    bench_host host(reply.c_str());
    Script script(&host);
    measure(state, [&] { script.notify(button.record(), NOTIFY_CONTROL); });
}

template <typename Script>
void statusWith(benchmark::State& state) {
    status_payload status(15, 2, std::string(static_cast<std::size_t>(state.range(0)), 's'));
    if (!sameCommands("", status.record(), NOTIFY_STATUS)) {
        state.SkipWithError("the C script sends other commands than the module");
        return;
    }
    bench_host host;
    Script script(&host);
    measure(state, [&] { script.notify(status.record(), NOTIFY_STATUS); });
}

template <typename Script>
void parentWith(benchmark::State& state) {
    std::string path = "panel.button.press=1";
    bench_host host;
    Script script(&host);
    measure(state, [&] { benchmark::DoNotOptimize(script.notify(path.data(), NOTIFY_PARENT)); });
}

struct module_script : PanelScript {
    explicit module_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") {}
};

void BM_Event_ButtonPress(benchmark::State& state) { pressWith<module_script>(state); }
void BM_CScript_ButtonPress(benchmark::State& state) { pressWith<c_script>(state); }
void BM_Event_Status(benchmark::State& state) { statusWith<module_script>(state); }
void BM_CScript_Status(benchmark::State& state) { statusWith<c_script>(state); }
void BM_Event_Parent(benchmark::State& state) { parentWith<module_script>(state); }
void BM_CScript_Parent(benchmark::State& state) { parentWith<c_script>(state); }

void BM_Event_Ignored(benchmark::State& state) {
    bench_host host;
    PanelScript script(&host, "");
    control_payload other("2", "999", "pressed");
    measure(state, [&] { script.notify(other.record(), NOTIFY_CONTROL); });
}

template <typename Script>
void acknowledgeAllWith(benchmark::State& state) {
    std::string list;
    for (long i = 0; i < state.range(0); ++i) list += (i ? "," : "") + std::string("alm_") + std::to_string(i);
    control_payload ackAll("1", "AckAll", "pressed");
    if (!sameCommands("value=1", ackAll.record(), NOTIFY_CONTROL, list.c_str())) {
        state.SkipWithError("the C script sends other commands than the module");
        return;
    }
    bench_host host("value=1", list.c_str());
    Script script(&host);
    measure(state, [&] { script.notify(ackAll.record(), NOTIFY_CONTROL); });
    state.SetComplexityN(state.range(0));
}

struct c_alarm_script : c_script {
    explicit c_alarm_script(zorv_client_callback* hostCallback) : c_script(hostCallback, true) {}
};

void BM_Event_AckAll(benchmark::State& state) { acknowledgeAllWith<alarm_script>(state); }
void BM_CScript_AckAll(benchmark::State& state) { acknowledgeAllWith<c_alarm_script>(state); }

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

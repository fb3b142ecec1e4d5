// Whole events through notify with the smallest host: a button press (TG answered
// with an entry text of 16 or 200 characters from the host's heap, then IW), a status
// event, a parent command, an ignored event, and the alarm acknowledgement over 1, 100,
// 10,000 and 100,000 alarm controls. The script is the shipped module, loaded from its
// file through its export as a host loads it; the acknowledgement, which needs alarm
// handling switched on by a derived script, runs on the framework linked in. Each but
// the ignored event also runs through a hand-written C script (c_script.h), whose
// commands are first checked to be the module's.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "bench_host.h"
#include "c_script.h"
#include "host_payloads.h"
#include "panel_script.h"
#include "zorv_module_loader.h"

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

zorv_module& shippedModule() {
    static zorv_module module(ZORV_PANEL_MODULE);
    return module;
}

// The shipped panel script, made by the module's export and destroyed through its table.
class shipped_script {
public:
    explicit shipped_script(zorv_client_callback* host)
        : script_(shippedModule().isLoaded() ? shippedModule().loadFunction()(host, "") : nullptr) {}
    ~shipped_script() {
        if (script_) zorv_destroy(script_);
    }
    shipped_script(const shipped_script&) = delete;
    shipped_script& operator=(const shipped_script&) = delete;
    bool isMade() const { return script_ != nullptr; }
    char* notify(void* payload, int kind) { return script_->notify(payload, kind); }

private:
    zorv_client_callback* script_;
};

class alarm_script : public PanelScript {
public:
    explicit alarm_script(zorv_client_callback* hostCallback) : PanelScript(hostCallback, "") { alarmHandling = true; }
    bool isMade() const { return true; }
};

struct c_panel_script : c_script {
    explicit c_panel_script(zorv_client_callback* hostCallback) : c_script(hostCallback) {}
    bool isMade() const { return true; }
};

struct c_alarm_script : c_script {
    explicit c_alarm_script(zorv_client_callback* hostCallback) : c_script(hostCallback, true) {}
    bool isMade() const { return true; }
};

// Null when the C script sends what `Module` sends for `event` (kind `kind`), else why not.
template <typename Module, typename Plain>
const char* differs(const std::string& reply, void* event, int kind, const char* list = nullptr) {
    recording_bench_host forModule(reply.c_str(), list), forC(reply.c_str(), list);
    Module module(&forModule);
    if (!module.isMade()) return "the shipped module did not load";
    Plain plain(&forC);
    forModule.commands.clear();
    module.notify(event, kind);
    plain.notify(event, kind);
    return forModule.commands == forC.commands ? nullptr : "the C script sends other commands than the module";
}

template <typename Script, typename Module = shipped_script, typename Plain = c_panel_script>
void run(benchmark::State& state, const std::string& reply, void* event, int kind, const char* list = nullptr) {
    if (const char* why = differs<Module, Plain>(reply, event, kind, list)) {
        state.SkipWithError(why);
        return;
    }
    bench_host host(reply.c_str(), list);
    Script script(&host);
    measure(state, [&] { benchmark::DoNotOptimize(script.notify(event, kind)); });
}

template <typename Script>
void pressWith(benchmark::State& state) {
    control_payload button("1", "112", "pressed");
    run<Script>(state, entryReply(state.range(0)), button.record(), NOTIFY_CONTROL);
}

template <typename Script>
void statusWith(benchmark::State& state) {
    status_payload status(15, 2, std::string(static_cast<std::size_t>(state.range(0)), 's'));
    run<Script>(state, "", status.record(), NOTIFY_STATUS);
}

template <typename Script>
void parentWith(benchmark::State& state) {
    std::string path = "panel.button.press=1";
    run<Script>(state, "", &path[0], NOTIFY_PARENT);
}

template <typename Script>
void acknowledgeAllWith(benchmark::State& state) {
    std::string list;
    for (long i = 0; i < state.range(0); ++i) list += (i ? "," : "") + std::string("alm_") + std::to_string(i);
    control_payload ackAll("1", "AckAll", "pressed");
    run<Script, alarm_script, c_alarm_script>(state, "value=1", ackAll.record(), NOTIFY_CONTROL, list.c_str());
    state.SetComplexityN(state.range(0));
}

void BM_Event_ButtonPress(benchmark::State& state) { pressWith<shipped_script>(state); }
void BM_CScript_ButtonPress(benchmark::State& state) { pressWith<c_panel_script>(state); }
void BM_Event_Status(benchmark::State& state) { statusWith<shipped_script>(state); }
void BM_CScript_Status(benchmark::State& state) { statusWith<c_panel_script>(state); }
void BM_Event_Parent(benchmark::State& state) { parentWith<shipped_script>(state); }
void BM_CScript_Parent(benchmark::State& state) { parentWith<c_panel_script>(state); }
void BM_Event_AckAll(benchmark::State& state) { acknowledgeAllWith<alarm_script>(state); }
void BM_CScript_AckAll(benchmark::State& state) { acknowledgeAllWith<c_alarm_script>(state); }

void BM_Event_Ignored(benchmark::State& state) {
    bench_host host;
    shipped_script script(&host);
    if (!script.isMade()) {
        state.SkipWithError("the shipped module did not load");
        return;
    }
    control_payload other("2", "999", "pressed");
    measure(state, [&] { script.notify(other.record(), NOTIFY_CONTROL); });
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

// The recorder's cost per event: the button press (an entry text of 16 characters)
// through the recorder module in front of the shipped module, as a real host would
// load the pair, to set against BM_Event_ButtonPress, the module alone. The recording
// goes to the local disk, into the working folder, as it would beside a host; its
// scenario and its golden trace grow by one event's lines per iteration, so the count
// is fixed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "allocation_counter.h"
#include "bench_events.h"
#include "bench_host.h"
#include "zorv_module_loader.h"

namespace {

namespace fs = std::filesystem;

// The recorder, copied beside its settings in the working folder, naming the module.
zorv_load_function recorderLoadFunction() {
    static zorv_module module([] {
        const std::string copy = (fs::current_path() / "zorv_record_bench.so").string();
        fs::remove(copy);
        fs::copy_file(ZORV_RECORDER_MODULE, copy);
        std::ofstream("zorv_record_bench.txt") << "script=" ZORV_PANEL_MODULE "\nrecord=zorv_record_bench.scenario\n";
        return copy;
    }());
    return module.isLoaded() ? module.loadFunction() : nullptr;
}

void BM_Recorder_ButtonPress(benchmark::State& state) {
    bench_event event(bench_event::press, state.range(0));
    bench_host host(event.tgReply(), event.xiReply());
    const zorv_load_function load = recorderLoadFunction();
    zorv_client_callback* script = load ? load(&host, "") : nullptr;
    if (!script) {
        state.SkipWithError("the recorder made no script in front of the shipped module");
        return;
    }
    allocation_counter::measure(state, [&] { benchmark::DoNotOptimize(script->notify(event.payload(), event.kind())); });
    zorv_destroy(script);
}

}  // namespace

BENCHMARK(BM_Recorder_ButtonPress)->Arg(16)->Iterations(200000);

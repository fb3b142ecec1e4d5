// The recorder module as a whole: its only export, its entry point and its copy of the
// library's signature marker. The export stands where a script's would: it reads the
// settings beside the recorder, loads the script module they name and hands the host
// a recorded_script in front of the script. A failure makes no script, as a module's
// failed load does: null to the host, and one debugger line naming the file and why.
#include <zorv/zorv_module.h>

#include "recorded_script.h"
#include "recorder_settings.h"
#include "script_abi.h"
#include "system_calls.h"
#include "zorv_debug_output.h"

ZORV_SIGNATURE_MARKER(zorv_record_signature)
ZORV_MODULE_ENTRY_POINT

extern "C" ZORV_MODULE_EXPORT zorv_client_callback* load_zorv_client_script(zorv_client_callback* host,
                                                                            const char* path) {
    const recorder_settings settings = readRecorderSettings(ownModulePath());
    std::string failure = settings.error.empty() ? refusalOfScript(settings.script) : settings.error;
    loaded_module module;
    if (failure.empty()) {
        module = loadScriptModule(settings.script);
        failure = module.error;
    }
    if (!failure.empty()) {
        zorv_debug_output(("zorv_record: no script: " + failure + "\n").c_str());
        return nullptr;
    }
    auto* recorder = new recorded_script(host, path, module.load, module.handle, settings.script, settings.record, settings.trace);
    if (!recorder->script()) {
        zorv_destroy(recorder);
        return nullptr;
    }
    return recorder;
}

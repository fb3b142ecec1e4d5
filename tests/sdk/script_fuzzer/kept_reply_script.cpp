// kept_reply_script: a script that keeps a host's reply, for the tests of the script
// fuzzer's judges beyond crashes. Panel 1 shows "kept.zorv_ui" (kept.json): the entry
// "code" and the button "keep". Pressing "keep" reads the entry with the host's TG
// itself and never hands the reply back, which the host has only when something was
// typed there first.
#include <zorv/zorv_module.h>

class kept_reply_script : public zorv_script_helper {
public:
    kept_reply_script(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "kept.zorv_ui", zorv_string());
    }

    void onControlEvent(control_notify& event) override {
        if (event.panel() == "1" && event.id() == "keep") {
            host->notify(const_cast<char*>("TG '1' 'code' 'text'"), NOTIFY_COMMAND);  // the planted fault: kept
        }
    }

    int onStatusEvent(status_notify&) override { return 0; }

    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }

    void onPointerEvent(void*) override {}
};

ZORV_SCRIPT_MODULE(kept_reply_script)

// planted_script: a script with one fault planted behind a sequence, for the tests of
// the script fuzzer. Panel 1 shows "planted.zorv_ui" (planted.json): an entry "code",
// the buttons "arm" and "clear" and a label "said". At start it asks devices 6 and 9
// for their reports of indices 1 to 4.
//
//   - Pressing "arm" reads the entry (TG '1' 'code' 'text') and arms the script when it
//     holds "open sesame"; any other press disarms it.
//   - A status report shows its text on "said"; one of device 6 while armed counts
//     itself in a counter the constructor never made: it writes through a null
//     pointer, the planted crash.
//
// So the crash needs a particular text typed into the entry, then a press of "arm",
// then a report of device 6, in that order. Its scenario crash.scenario plays it.
#include <zorv/zorv_module.h>

#include <cstring>

class planted_script : public zorv_script_helper {
public:
    planted_script(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow("1", "planted.zorv_ui", zorv_string());
        sendRR(6, 1, 4, false);
        sendRR(9, 1, 4, false);
    }

    void onControlEvent(control_notify& event) override {
        armed = false;
        if (event.panel() != "1" || event.id() != "arm") return;
        zorv_string code;
        textGet("text", "1", "code", code);
        armed = std::strcmp(code, "open sesame") == 0;
    }

    int onStatusEvent(status_notify& event) override {
        textPut("text", event.text(), "1", "said");
        if (armed && event.device() == 6) ++*reports;  // the planted fault: `reports` was never allocated
        return 0;
    }

    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }

    void onPointerEvent(void*) override {}

private:
    bool armed = false;
    int* reports = nullptr;
};

ZORV_SCRIPT_MODULE(planted_script)

// A script that turns alarm handling on and shows panel 2 only: its AckAll and ActionAll
// buttons act on panel 1's alarm controls, which it never showed. zorv-host names that
// cause, not the swapped-argument mistake.
#include <zorv/zorv_module.h>

namespace {

class second_panel_alarms : public zorv_script_helper {
public:
    second_panel_alarms(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        alarmHandling = true;
        panelShow("2", "p2.zorv_ui", zorv_string());
    }
    void onControlEvent(control_notify&) override {}
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return {}; }
    void onPointerEvent(void*) override {}
};

}  // namespace

ZORV_SCRIPT_MODULE(second_panel_alarms)

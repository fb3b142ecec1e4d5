// A small panel script built twice, for the reload of zorv-host serve --watch: both
// builds show p1.zorv_ui in panel 1 and declare device 6 indices 1 to 3; a press of
// button 111 copies the text of entry 121 to device 6 at index ZORV_RELOAD_INDEX
// (1 in one build, 2 in the other), so the page tells the builds apart.
#include <cstring>

#include <zorv/zorv_module.h>
#include <zorv/zorv_script_helper.h>

#ifndef ZORV_RELOAD_INDEX
#  define ZORV_RELOAD_INDEX 1
#endif

namespace {

zorv_string entryText;

}  // namespace

class ReloadScript : public zorv_script_helper {
public:
    ReloadScript(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow(zorv_string("1"), "p1.zorv_ui", zorv_string());
        sendIR(6, 1, 3, false);
    }
    void onControlEvent(control_notify& event) override {
        if (std::strcmp(event.panelView(), "1") != 0 || std::strcmp(event.idView(), "111") != 0) return;
        textGet(text_get_command(zorv_string("text"), zorv_string("1"), zorv_string("121")), entryText);
        sendIW(6, entryText, ZORV_RELOAD_INDEX, false);
    }
    int onStatusEvent(status_notify&) override { return 0; }
    zorv_string onParentCommand(parent_notify&) override { return zorv_string(); }
    void onPointerEvent(void*) override {}
};

ZORV_SCRIPT_MODULE(ReloadScript)

// PanelScript: the behaviour of control panel 1.
//
// At creation it shows "p1.zorv_ui" in panel 1 and asks for device 15 indices 1 to 12
// (RR, RP) and device 6 indices 1 to 3 (IR, IP). Buttons 111, 112 and 113 of panel 1
// copy the "text" of control 121 to index 1, 2 or 3 of device 6. Texts of device 15
// for index 1 and 2 appear in controls 215 and 216. Everything else is ignored.
#pragma once

#include <zorv/zorv_script_helper.h>

class PanelScript : public zorv_script_helper {
public:
    // Sends the start-up commands before it returns.
    PanelScript(zorv_client_callback* hostCallback, const char* path);

    void onControlEvent(control_notify& event) override;
    int onStatusEvent(status_notify& event) override;  // always 0
    zorv_string onParentCommand(parent_notify& event) override;  // always empty
    void onPointerEvent(void* pointer) override;
};

// The module's state, shared by every PanelScript of the loaded module; built empty
// when the module loads and destroyed when it unloads.
extern zorv_string statusText;  // the last text device 15 reported, for any index
extern zorv_string entryText;   // what the last read of control 121 delivered

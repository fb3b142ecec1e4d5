#include "panel_script.h"

zorv_string statusText;
zorv_string entryText;

namespace {

constexpr int kPanel = 1;
constexpr int kWatchedDevice = 15;
constexpr int kWrittenDevice = 6;
constexpr int kEntryControl = 121;
constexpr int kFirstLabel = 215;
constexpr int kSecondLabel = 216;

zorv_string decimal(int value) { return zorv_string(value, 0, 0, 10); }

// Button 111, 112, 113 -> index 1, 2, 3 of the written device; 0 for any other control.
int deviceIndexOfButton(int control) { return control >= 111 && control <= 113 ? control - 110 : 0; }

}  // namespace

PanelScript::PanelScript(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
    panelShow(decimal(kPanel), "p1.zorv_ui", zorv_string());
    sendRR(kWatchedDevice, 1, 12, false);
    sendRP(kWatchedDevice, 1, 12);
    sendIR(kWrittenDevice, 1, 3, false);
    sendIP(kWrittenDevice, 1, 3);
}

void PanelScript::onControlEvent(control_notify& event) {
    if (!(event.panel() == kPanel)) return;
    const int index = deviceIndexOfButton(event.id());
    if (index == 0) return;
    textGet("text", decimal(kPanel), decimal(kEntryControl), entryText);
    sendIW(kWrittenDevice, entryText, index, false);
}

int PanelScript::onStatusEvent(status_notify& event) {
    if (event.device() != kWatchedDevice) return 0;
    statusText = event.text();
    const int index = event.index();
    if (index == 1 || index == 2) {
        textPut("text", statusText, decimal(kPanel), decimal(index == 1 ? kFirstLabel : kSecondLabel));
    }
    return 0;
}

zorv_string PanelScript::onParentCommand(parent_notify&) { return zorv_string(); }

void PanelScript::onPointerEvent(void*) {}

#include "panel_script.h"

#include <cstring>

#include "decimal_format.h"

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

// The texts every event sends, made once when the module loads.
const zorv_string kPanelText = decimal(kPanel);
const zorv_string kEntryControlText = decimal(kEntryControl);
const zorv_string kFirstLabelText = decimal(kFirstLabel);
const zorv_string kSecondLabelText = decimal(kSecondLabel);
const zorv_string kTextProperty("text");
// The commands of the events, composed once: the press's TG, the status event's TPs.
const text_get_command kReadEntry(kTextProperty, kPanelText, kEntryControlText);
const text_put_command kWriteFirstLabel(kTextProperty, kPanelText, kFirstLabelText);
const text_put_command kWriteSecondLabel(kTextProperty, kPanelText, kSecondLabelText);

// The panel of an event is panel 1: its identifier is "1" (kPanelText); the compiler
// compares the two bytes in place.
bool isOurPanel(const char* panel) { return std::strcmp(panel, "1") == 0; }

// Button 111, 112, 113 -> index 1, 2, 3 of the written device; 0 for any other control.
// A control's identifier names its number as zorv_string's operator int reads one (so
// "+0112" is button 112 as well): its digits that count, by the string library's own
// rule, are compared with a button's where they stand, as a copy to convert would cost
// a fifth of the press.
int deviceIndexOfButton(const char* id) {
    bool negative = false;
    const char* const digits = zorv_format::significantDigits(id, negative);
    const bool isButton = !negative && digits[0] == '1' && digits[1] == '1' && digits[2] >= '1' && digits[2] <= '3' &&
                          digits[3] == '\0';
    return isButton ? digits[2] - '0' : 0;
}

}  // namespace

PanelScript::PanelScript(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
    panelShow(kPanelText, "p1.zorv_ui", zorv_string());
    sendRR(kWatchedDevice, 1, 12, false);
    sendRP(kWatchedDevice, 1, 12);
    sendIR(kWrittenDevice, 1, 3, false);
    sendIP(kWrittenDevice, 1, 3);
}

void PanelScript::onControlEvent(control_notify& event) {
    if (!isOurPanel(event.panelView())) return;
    const int index = deviceIndexOfButton(event.idView());
    if (index == 0) return;
    textGet(kReadEntry, entryText);
    sendIW(kWrittenDevice, entryText, index, false);
}

int PanelScript::onStatusEvent(status_notify& event) {
    if (event.device() != kWatchedDevice) return 0;
    event.copyText(statusText);
    const int index = event.index();
    if (index == 1 || index == 2) textPut(index == 1 ? kWriteFirstLabel : kWriteSecondLabel, statusText);
    return 0;
}

zorv_string PanelScript::onParentCommand(parent_notify&) { return zorv_string(); }

void PanelScript::onPointerEvent(void*) {}

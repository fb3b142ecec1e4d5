// @NAME@: a panel script, as `zorv-host new` starts one.
//
// Panel 1 shows "@NAME@.zorv_ui" (panels/@NAME@.json describes its controls):
//   - the button "send" copies the text of the entry "entry" to device 6, index 1:
//     TG '1' 'entry' 'text', then IW 6 'TEXT' 1 0;
//   - a status text of device 6, index 1, appears on the label "status";
//   - an integer event shows its value on the label "number";
//   - pointer and record events are counted on the label "events";
//   - the parent command "sent" answers the text last sent to the device (no reply
//     before the first); any other parent command gets no reply.
// At start it shows the panel and asks device 6 for reports of index 1 (RR 6 1 1).
//
// The class is here, for the module (@NAME@.cpp) and for its unit tests
// (tests/@NAME@_test.cpp), which construct it against zorv::test_host.
#pragma once

#include <zorv/zorv_script_helper.h>

#include <cstring>

class @NAME@ : public zorv_script_helper {
public:
    @NAME@(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        panelShow(kPanel, "@NAME@.zorv_ui", zorv_string());
        sendRR(kDevice, kIndex, kIndex, false);
    }

    void onControlEvent(control_notify& event) override {
        if (event.panel() != kPanel || event.id() != "send") return;
        textGet("text", kPanel, "entry", sent);
        sendIW(kDevice, sent, kIndex, false);
    }

    int onStatusEvent(status_notify& event) override {
        if (event.device() == kDevice && event.index() == kIndex) textPut("text", event.text(), kPanel, "status");
        return 0;
    }

    zorv_string onParentCommand(parent_notify& event) override {
        const parsed_command& path = event.path();
        if (std::strcmp(path.name, "sent") != 0 || path.partCount != 0) return zorv_string();  // no reply
        return sent;  // empty, so no reply, before the first send
    }

    void onIntegerEvent(int& value) override { textPut("text", decimal(value), kPanel, "number"); }

    void onPointerEvent(void*) override { countHostEvent(); }

    void onRecordEvent(record_notify&) override { countHostEvent(); }

private:
    static constexpr const char* kPanel = "1";
    static constexpr int kDevice = 6;
    static constexpr int kIndex = 1;

    static zorv_string decimal(int value) { return zorv_string(value, 0, 0, 10); }

    void countHostEvent() { textPut("text", decimal(++hostEvents), kPanel, "events"); }

    zorv_string sent;    // the text last sent to the device
    int hostEvents = 0;  // pointer and record events so far
};

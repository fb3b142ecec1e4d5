// alarm_panel: a panel of alarm controls, with their count on a label.
//
// Panel 1 shows "alarms.zorv_ui": alarm controls whose identifiers begin with "alm_",
// the buttons "ActionAll" and "AckAll", a button "recount" and a label "alarm_count".
//   - Alarm handling is on, so "ActionAll" (path alarm=LEVEL) and "AckAll" act on every
//     alarm control of panel 1; the framework handles both and this script never sees
//     them.
//   - At start, and whenever "recount" on panel 1 is pressed, the label shows how many
//     alarm controls the panel has: TP 'text=N' '1' 'alarm_count'.
//   - The parent command "alarms.count" is answered with that number; any other parent
//     command gets no reply.
//
// The class is here, for the module (alarm_panel.cpp) and for its unit tests
// (tests/alarm_panel_test.cpp), which construct it against zorv::test_host.
#pragma once

#include <zorv/zorv_script_helper.h>

#include <cstring>

// The label that shows the count; a build may name another (ALARM_PANEL_COUNT_LABEL
// in CMake).
#if !defined(ALARM_PANEL_COUNT_LABEL)
#  define ALARM_PANEL_COUNT_LABEL "alarm_count"
#endif

class AlarmPanel : public zorv_script_helper {
public:
    AlarmPanel(zorv_client_callback* hostCallback, const char* path) : zorv_script_helper(hostCallback, path) {
        alarmHandling = true;
        panelShow(kPanel, "alarms.zorv_ui", zorv_string());
        showAlarmCount();
    }

    void onControlEvent(control_notify& event) override {
        if (event.panel() == kPanel && event.id() == "recount") showAlarmCount();
    }

    int onStatusEvent(status_notify&) override { return 0; }

    zorv_string onParentCommand(parent_notify& event) override {
        const parsed_command& path = event.path();
        if (std::strcmp(path.name, "alarms") != 0 || path.partCount != 1 || std::strcmp(path.parts[0], "count") != 0) {
            return zorv_string();  // no reply
        }
        return decimal(alarmCount());
    }

    void onPointerEvent(void*) override {}

private:
    static constexpr const char* kPanel = "1";
    static constexpr const char* kAlarmFilter = "alm_";
    static constexpr const char* kCountLabel = ALARM_PANEL_COUNT_LABEL;

    static zorv_string decimal(unsigned int value) { return zorv_string(static_cast<int>(value), 0, 0, 10); }

    unsigned int alarmCount() {
        const zorv_stringlist alarms = listControls(kPanel, kAlarmFilter);
        unsigned int count = 0;
        for (zorv_stringlistIterator alarm = alarms.begin(); alarm != alarms.end(); ++alarm) ++count;
        return count;
    }

    void showAlarmCount() { textPut("text", decimal(alarmCount()), kPanel, kCountLabel); }
};

#include <zorv/zorv_script_helper.h>

namespace {

constexpr int kAcknowledgeLevel = 4;
constexpr int kNoLevel = -1;

bool acknowledgementKeeps(int value) { return value == 0 || (value >= 2 && value <= 5); }

}  // namespace

bool zorv_script_helper::filterAlarmEvent(control_notify& event) {
    const zorv_string control = event.id();
    if (control == "ActionAll" && event.command() == "alarm") {
        alarmActionAll(event.value());
        return true;
    }
    if (control == "AckAll") {
        alarmActionAll(zorv_string(kAcknowledgeLevel, 0, 0, 10));
        return true;
    }
    return false;
}

void zorv_script_helper::alarmActionAll(const zorv_string& action) {
    int level = kNoLevel;
    if (action == "ack") {
        level = kAcknowledgeLevel;
    } else if (action.length() == 1) {
        level = action.toInt();
    }

    const zorv_string panel(1, 0, 0, 10);
    const zorv_stringlist controls = listControls(panel, "alm_");
    const zorv_string alarmProperty("alarm");
    const zorv_string valueProperty("value");
    for (zorv_stringlistIterator it = controls.begin(); it != controls.end(); ++it) {
        const zorv_string& control = *it;
        textPut(alarmProperty, action, panel, control);
        if (level == kAcknowledgeLevel) {
            zorv_string current;
            textGet(valueProperty, panel, control, current);
            if (!acknowledgementKeeps(current.toInt())) {
                textPut(valueProperty, zorv_string(kAcknowledgeLevel, 0, 0, 10), panel, control);
            }
        } else if (level != kNoLevel) {
            textPut(valueProperty, zorv_string(level, 0, 0, 10), panel, control);
        }
    }
}

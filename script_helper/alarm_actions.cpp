#include <zorv/zorv_script_helper.h>

#include <cstring>

namespace {

constexpr int kAcknowledgeLevel = 4;
constexpr int kNoLevel = -1;

bool acknowledgementKeeps(int value) { return value == 0 || (value >= 2 && value <= 5); }

}  // namespace

bool zorv_script_helper::filterAlarmEvent(control_notify& event) {
    const char* const control = event.idView();
    if (std::strcmp(control, "ActionAll") == 0 && event.command() == "alarm") {
        alarmActionAll(event.value());
        return true;
    }
    if (std::strcmp(control, "AckAll") == 0) {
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
    const zorv_string acknowledged(kAcknowledgeLevel, 0, 0, 10);
    const zorv_string levelText(level, 0, 0, 10);
    zorv_string current;  // one buffer for every control's value
    for (zorv_stringlistIterator it = controls.begin(); it != controls.end(); ++it) {
        const zorv_string& control = *it;
        textPut(alarmProperty, action, panel, control);
        if (level == kAcknowledgeLevel) {
            textGet(valueProperty, panel, control, current);
            if (!acknowledgementKeeps(current.toInt())) textPut(valueProperty, acknowledged, panel, control);
        } else if (level != kNoLevel) {
            textPut(valueProperty, levelText, panel, control);
        }
    }
}

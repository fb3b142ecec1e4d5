#include <zorv/zorv_script_helper.h>

#include <cstring>

#include "comma_pieces.h"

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
    // The identifiers are read where they stand in one copy of XI's reply, by the walk
    // zorv_stringlist splits with, so as listControls would split it (empty pieces
    // included; none for an empty reply).
    const zorv_string controls = controlsText(panel, "alm_");
    const zorv_string alarmProperty("alarm");
    const zorv_string valueProperty("value");
    const zorv_string acknowledged(kAcknowledgeLevel, 0, 0, 10);
    const zorv_string levelText(level, 0, 0, 10);
    zorv_string control;  // one buffer for every control's identifier
    zorv_string current;  // and one for its value
    zorv_pieces::walker identifiers(controls.c_str(), controls.length(), ',');
    for (zorv_pieces::piece identifier; identifiers.next(identifier);) {
        control = "";
        control.append(identifier.data, identifier.length);
        textPut(alarmProperty, action, panel, control);
        if (level == kAcknowledgeLevel) {
            textGet(valueProperty, panel, control, current);
            if (!acknowledgementKeeps(current.toInt())) textPut(valueProperty, acknowledged, panel, control);
        } else if (level != kNoLevel) {
            textPut(valueProperty, levelText, panel, control);
        }
    }
}

#include <zorv/zorv_script_helper.h>

#include <cstring>

#include "command_text.h"
#include "comma_pieces.h"
#include "reply_copy.h"
#include "reply_guard.h"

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
        alarmAction(zorv_string(kAcknowledgeLevel, 0, 0, 10), kAcknowledgeLevel);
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
    alarmAction(action, level);
}

void zorv_script_helper::alarmAction(const zorv_string& action, int level) {
    const zorv_string panel(1, 0, 0, 10);
    // The identifiers are read where they stand in the module's own copy of XI's reply,
    // by the walk zorv_stringlist splits with, so as listControls would split it (empty
    // pieces included; none for an empty reply).
    char* const reply = sendXI(panel, "alm_");
    reply_guard guard(host, reply);
    reply_copy controls(reply);
    guard.handBack();
    const zorv_string valueProperty("value");
    const zorv_string levelText(level, 0, 0, 10);
    // Each control's commands are textPut's and textGet's, with everything but the
    // identifier composed once, here: TP 'alarm=ACTION' 'PANEL' 'ID', TG 'PANEL' 'ID'
    // 'value', TP 'value=LEVEL' 'PANEL' 'ID' (LEVEL is "4" for an acknowledgement).
    const composed_command setAlarm = textPutCommand("alarm", action, panel, command_slot());
    const composed_command askValue = textGetCommand(panel, command_slot(), valueProperty);
    const composed_command setValue = textPutCommand(valueProperty, levelText, panel, command_slot());
    const text_piece valueName(valueProperty);
    zorv_string current;  // one string for every control's value
    zorv_pieces::walker identifiers(controls.text(), controls.length(), ',');
    for (zorv_pieces::piece identifier; identifiers.next(identifier);) {
        const text_piece id(identifier.data, identifier.length);
        send(filled(setAlarm, id).c_str());
        if (level == kAcknowledgeLevel) {
            // The identifier ends where its comma was: the copy is the module's own.
            controls.text()[identifier.data - controls.text() + identifier.length] = '\0';
            takeTextReply(send(filled(askValue, id).c_str()), valueProperty, valueName.data, valueName.length, panel,
                          identifier.data, current);
            if (!acknowledgementKeeps(current.toInt())) send(filled(setValue, id).c_str());
        } else if (level != kNoLevel) {
            send(filled(setValue, id).c_str());
        }
    }
}

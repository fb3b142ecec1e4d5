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
    // The identifiers are read where they stand in the module's own copy of XI's reply,
    // by the walk zorv_stringlist splits with, so as listControls would split it (empty
    // pieces included; none for an empty reply).
    char* const reply = sendXI(panel, "alm_");
    reply_guard guard(host, reply);
    reply_copy controls(reply);
    guard.handBack();
    const zorv_string valueProperty("value");
    const zorv_string acknowledged(kAcknowledgeLevel, 0, 0, 10);
    const zorv_string levelText(level, 0, 0, 10);
    // Each control's commands are textPut's and textGet's, with everything but the
    // identifier composed once, here: TP 'alarm=ACTION' 'PANEL' 'ID', TG 'PANEL' 'ID'
    // 'value', TP 'value=LEVEL' 'PANEL' 'ID'.
    const composed_command alarmHead("TP 'alarm=", action, "' '", panel, "' '");
    const composed_command askHead("TG '", panel, "' '");
    const composed_command askTail("' '", valueProperty, "'");
    const composed_command valueHead("TP '", valueProperty, "=", level == kAcknowledgeLevel ? acknowledged : levelText,
                                     "' '", panel, "' '");
    const auto headOf = [](const composed_command& command) { return text_piece(command.c_str(), command.length()); };
    const text_piece valueName(valueProperty);
    zorv_string current;  // one string for every control's value
    zorv_pieces::walker identifiers(controls.text(), controls.length(), ',');
    for (zorv_pieces::piece identifier; identifiers.next(identifier);) {
        const text_piece id(identifier.data, identifier.length);
        send(composed_command(headOf(alarmHead), id, "'").c_str());
        if (level == kAcknowledgeLevel) {
            // The identifier ends where its comma was: the copy is the module's own.
            controls.text()[identifier.data - controls.text() + identifier.length] = '\0';
            takeTextReply(send(composed_command(headOf(askHead), id, headOf(askTail)).c_str()), valueProperty,
                          valueName.data, valueName.length, panel, identifier.data, current);
            if (!acknowledgementKeeps(current.toInt())) send(composed_command(headOf(valueHead), id, "'").c_str());
        } else if (level != kNoLevel) {
            send(composed_command(headOf(valueHead), id, "'").c_str());
        }
    }
}

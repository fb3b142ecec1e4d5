#include "command_text.h"
#include "reply_guard.h"
#include "zorv_debug_output.h"
#include <zorv/zorv_script_helper.h>

#include <cstring>

bool zorv_script_helper::panelShow(const zorv_string& panel, const zorv_string& file, const zorv_string& extra) {
    if (!host) return true;
    const bool hasPath = !scriptPath.isEmpty();
    const bool hasExtra = !extra.isEmpty();
    const text_piece none("", 0);
    const composed_command command("PS '", panel, "' '", hasPath ? text_piece(scriptPath) : none,
                                   hasPath ? text_piece("/", 1) : none, file, "'",
                                   hasExtra ? text_piece(" '", 2) : none, hasExtra ? text_piece(extra) : none,
                                   hasExtra ? text_piece("'", 1) : none);
    return send(command.c_str()) != nullptr;
}

void zorv_script_helper::textPut(const zorv_string& property, const zorv_string& value, const zorv_string& panel,
                                 const zorv_string& control) {
    if (!host) return;
    send(composed_command("TP '", property, "=", value, "' '", panel, "' '", control, "'").c_str());
}

void zorv_script_helper::textGet(const zorv_string& property, const zorv_string& panel, const zorv_string& control,
                                 zorv_string& out) {
    if (!host) {
        out = zorv_string();
        return;
    }
    char* const reply = send(composed_command("TG '", panel, "' '", control, "' '", property, "'").c_str());
    if (!reply) {
        out = zorv_string();
        return;
    }
    reply_guard guard(host, reply);
    if (property == "all") {
        out = reply;
        return;
    }
    // The reply is "NAME=VALUE": the name is compared where it stands, and only the
    // value is copied, into out's own buffer.
    const char* const equals = std::strchr(reply, '=');
    const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - reply) : std::strlen(reply);
    if (nameLength == property.length() && std::memcmp(reply, property.c_str(), nameLength) == 0) {
        out = equals ? equals + 1 : "";
        return;
    }
    const zorv_string returnedName(reply, static_cast<unsigned int>(nameLength));
    const zorv_string whole(reply);
    guard.handBack();
    const zorv_string none;
    debugTrace("textGet: value returned \"%1\" was not the value requested \"%2\" "
               "(value returned was \"%3\" from control \"%4\", on panel \"%5\")",
               returnedName, property, whole, control, panel, none, none, none, none);
    out = zorv_string();
}

zorv_stringlist zorv_script_helper::listControls(const zorv_string& panel, const zorv_string& filter) {
    return zorv_stringlist(controlsText(panel, filter), ',');
}

zorv_string zorv_script_helper::controlsText(const zorv_string& panel, const zorv_string& filter) {
    if (!host) return zorv_string();
    char* const reply = send(composed_command("XI '", panel, "' '", filter, "'").c_str());
    if (!reply) return zorv_string();
    reply_guard guard(host, reply);
    zorv_string text(reply);
    guard.handBack();
    return text;
}

void zorv_script_helper::debugTrace(const zorv_string& format, const zorv_string& a1, const zorv_string& a2,
                                    const zorv_string& a3, const zorv_string& a4, const zorv_string& a5,
                                    const zorv_string& a6, const zorv_string& a7, const zorv_string& a8,
                                    const zorv_string& a9) {
    const zorv_string* const values[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    zorv_debug_output(format.args(values, 9));
}

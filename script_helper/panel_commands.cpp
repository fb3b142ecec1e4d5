#include "command_text.h"
#include "reply_guard.h"
#include "zorv_debug_output.h"
#include <zorv/zorv_script_helper.h>

bool zorv_script_helper::panelShow(const zorv_string& panel, const zorv_string& file, const zorv_string& extra) {
    if (!host) return true;
    const bool hasPath = !scriptPath.isEmpty();
    const bool hasExtra = !extra.isEmpty();
    const zorv_string command = joinPieces({
        "PS '", panel, "' '",
        hasPath ? text_piece(scriptPath) : text_piece("", 0), hasPath ? text_piece("/") : text_piece("", 0),
        file, "'",
        hasExtra ? text_piece(" '") : text_piece("", 0), hasExtra ? text_piece(extra) : text_piece("", 0),
        hasExtra ? text_piece("'") : text_piece("", 0),
    });
    return send(command) != nullptr;
}

void zorv_script_helper::textPut(const zorv_string& property, const zorv_string& value, const zorv_string& panel,
                                 const zorv_string& control) {
    if (!host) return;
    send(joinPieces({"TP '", property, "=", value, "' '", panel, "' '", control, "'"}));
}

void zorv_script_helper::textGet(const zorv_string& property, const zorv_string& panel, const zorv_string& control,
                                 zorv_string& out) {
    if (!host) {
        out = zorv_string();
        return;
    }
    char* const reply = send(joinPieces({"TG '", panel, "' '", control, "' '", property, "'"}));
    if (!reply) {
        out = zorv_string();
        return;
    }
    reply_guard guard(host, reply);
    const zorv_string whole(reply);
    guard.handBack();

    if (property == "all") {
        out = whole;
        return;
    }
    zorv_string returnedName;
    zorv_string returnedValue;
    whole.split('=', returnedName, returnedValue);
    if (returnedName == property) {
        out = static_cast<zorv_string&&>(returnedValue);
        return;
    }
    const zorv_string none;
    debugTrace("textGet: value returned \"%1\" was not the value requested \"%2\" "
               "(value returned was \"%3\" from control \"%4\", on panel \"%5\")",
               returnedName, property, whole, control, panel, none, none, none, none);
    out = zorv_string();
}

zorv_stringlist zorv_script_helper::listControls(const zorv_string& panel, const zorv_string& filter) {
    if (!host) return zorv_stringlist();
    // The text of "XI '%1' '%2'" filled with panel and filter, joined in one step.
    char* const reply = send(joinPieces({"XI '", panel, "' '", filter, "'"}));
    if (!reply) return zorv_stringlist();
    reply_guard guard(host, reply);
    zorv_stringlist controls(zorv_string(reply), ',');
    guard.handBack();
    return controls;
}

void zorv_script_helper::debugTrace(const zorv_string& format, const zorv_string& a1, const zorv_string& a2,
                                    const zorv_string& a3, const zorv_string& a4, const zorv_string& a5,
                                    const zorv_string& a6, const zorv_string& a7, const zorv_string& a8,
                                    const zorv_string& a9) {
    const zorv_string* const values[] = {&a1, &a2, &a3, &a4, &a5, &a6, &a7, &a8, &a9};
    zorv_debug_output(format.args(values, 9));
}

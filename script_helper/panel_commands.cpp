#include "command_text.h"
#include "reply_guard.h"
#include "zorv_debug_output.h"
#include <zorv/zorv_script_helper.h>

#include <cstring>

bool zorv_script_helper::panelShow(const zorv_string& panel, const zorv_string& file, const zorv_string& extra) {
    if (!host) return true;
    const bool hasPath = scriptPath.length() != 0;
    const bool hasExtra = extra.length() != 0;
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
    send(textPutCommand(property, value, panel, control).c_str());
}

namespace {

// The value behind "PROPERTY=" at the start of `reply`, or the empty text at its end for
// a reply that is the name alone; null when the reply names another property. A name
// ends at the reply's first "=", so a property holding "=" or a NUL names nothing a
// reply can hold. Reads no byte of the reply behind its NUL.
inline const char* valueBehindName(const char* reply, const char* property, unsigned int length) noexcept {
    for (unsigned int i = 0; i < length; ++i) {
        const char expected = property[i];
        if (reply[i] != expected || expected == '=' || expected == '\0') return nullptr;
    }
    const char behind = reply[length];
    if (behind == '=') return reply + length + 1;
    return behind == '\0' ? reply + length : nullptr;
}

// The library's assignment keeps a text that fits the string's own room there.
inline void clearText(zorv_string& out) { out = ""; }

}  // namespace

text_get_command::text_get_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control)
    : property_(property), panel_(panel), control_(control), text_() {
    text_ = textGetCommand(panel, control, property).c_str();
    propertyChars_ = property_;
    propertyLength_ = property_.length();
    controlChars_ = control_;
    textChars_ = text_;
}

text_put_command::text_put_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control)
    : text_() {
    const composed_command shape = textPutCommand(property, command_slot(), panel, control);
    text_ = shape.c_str();
    textChars_ = text_;
    textLength_ = shape.length();
    valueAt_ = shape.slotAt();
}

void zorv_script_helper::textGet(const zorv_string& property, const zorv_string& panel, const zorv_string& control,
                                 zorv_string& out) {
    if (!host) {
        clearText(out);
        return;
    }
    const text_piece name(property);
    char* const reply = send(textGetCommand(panel, control, name).c_str());
    takeTextReply(reply, property, name.data, name.length, panel, control, out);
}

void zorv_script_helper::textGet(const text_get_command& command, zorv_string& out) {
    if (!host) {
        clearText(out);
        return;
    }
    takeTextReply(send(command.textChars_), command.property_, command.propertyChars_, command.propertyLength_,
                  command.panel_, command.controlChars_, out);
}

void zorv_script_helper::textPut(const text_put_command& command, const zorv_string& value) {
    if (!host) return;
    send(filled(command.textChars_, command.textLength_, command.valueAt_, value).c_str());
}

void zorv_script_helper::takeTextReply(char* reply, const zorv_string& property, const char* propertyChars,
                                       unsigned int propertyLength, const zorv_string& panel, const char* control,
                                       zorv_string& out) {
    if (!reply) {
        clearText(out);
        return;
    }
    reply_guard guard(host, reply);
    // The property equals "all" when its characters are those three.
    if (propertyLength == 3 && std::memcmp(propertyChars, "all", 3) == 0) {
        out = reply;
        return;
    }
    // The reply is "NAME=VALUE": the name is compared where it stands, and only the
    // value is copied, by the library's assignment into out's own room when it fits.
    if (const char* const value = valueBehindName(reply, propertyChars, propertyLength)) {
        out = value;
        return;
    }
    // Another property answered: the reply is taken apart as the library splits it.
    const zorv_string whole(reply);
    guard.handBack();
    zorv_string returnedName;
    zorv_string returnedValue;
    whole.split('=', returnedName, returnedValue);
    const zorv_string controlText(control);
    const zorv_string none;
    debugTrace("textGet: value returned \"%1\" was not the value requested \"%2\" "
               "(value returned was \"%3\" from control \"%4\", on panel \"%5\")",
               returnedName, property, whole, controlText, panel, none, none, none, none);
    clearText(out);
}

zorv_stringlist zorv_script_helper::listControls(const zorv_string& panel, const zorv_string& filter) {
    char* const reply = sendXI(panel, filter);
    if (!reply) return zorv_stringlist();
    reply_guard guard(host, reply);
    const zorv_string text(reply);
    zorv_stringlist controls(text, ',');
    guard.handBack();
    return controls;
}

char* zorv_script_helper::sendXI(const zorv_string& panel, const zorv_string& filter) {
    if (!host) return nullptr;
    return send(composed_command("XI '", panel, "' '", filter, "'").c_str());
}

void zorv_script_helper::debugTrace(const zorv_string& format, const zorv_string& a1, const zorv_string& a2,
                                    const zorv_string& a3, const zorv_string& a4, const zorv_string& a5,
                                    const zorv_string& a6, const zorv_string& a7, const zorv_string& a8,
                                    const zorv_string& a9) {
    // arg fills the lowest marker left, so the nine calls fill %1 to %9 in turn, each on
    // a copy of the one before (the first on a copy of the format).
    const zorv_string message = format.arg(a1).arg(a2).arg(a3).arg(a4).arg(a5).arg(a6).arg(a7).arg(a8).arg(a9);
    zorv_debug_output(message);
}

#include "command_text.h"
#include "reply_guard.h"
#include "zorv_debug_output.h"
#include "zorv_string_access.h"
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

inline bool isAll(const zorv_string& property) noexcept {
    const char* const text = property.c_str();
    return property.length() == 3 && text[0] == 'a' && text[1] == 'l' && text[2] == 'l';
}

inline void storeText(zorv_string& out, const char* text) {
    zorv_string_access::store(out, text, static_cast<unsigned int>(std::strlen(text)));
}

inline void clearText(zorv_string& out) { zorv_string_access::store(out, "", 0); }

}  // namespace

text_get_command::text_get_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control)
    : property_(property), panel_(panel), control_(control), text_() {
    const composed_command command("TG '", panel, "' '", control, "' '", property, "'");
    text_ = zorv_string(command.c_str(), command.length());
}

text_put_command::text_put_command(const zorv_string& property, const zorv_string& panel, const zorv_string& control)
    : head_(), tail_() {
    const composed_command head("TP '", property, "=");
    const composed_command tail("' '", panel, "' '", control, "'");
    head_ = zorv_string(head.c_str(), head.length());
    tail_ = zorv_string(tail.c_str(), tail.length());
}

void zorv_script_helper::textGet(const zorv_string& property, const zorv_string& panel, const zorv_string& control,
                                 zorv_string& out) {
    if (!host) {
        clearText(out);
        return;
    }
    char* const reply = send(composed_command("TG '", panel, "' '", control, "' '", property, "'").c_str());
    takeTextReply(reply, property, panel, control, out);
}

void zorv_script_helper::textGet(const text_get_command& command, zorv_string& out) {
    if (!host) {
        clearText(out);
        return;
    }
    takeTextReply(send(command.text().c_str()), command.property(), command.panel(), command.control(), out);
}

void zorv_script_helper::textPut(const text_put_command& command, const zorv_string& value) {
    if (!host) return;
    send(composed_command(command.head(), value, command.tail()).c_str());
}

void zorv_script_helper::takeTextReply(char* reply, const zorv_string& property, const zorv_string& panel,
                                       const zorv_string& control, zorv_string& out) {
    if (!reply) {
        clearText(out);
        return;
    }
    reply_guard guard(host, reply);
    if (isAll(property)) {
        storeText(out, reply);
        return;
    }
    // The reply is "NAME=VALUE": the name is compared where it stands, and only the
    // value is copied, into out's own buffer.
    if (const char* const value = valueBehindName(reply, property.c_str(), property.length())) {
        storeText(out, value);
        return;
    }
    const char* const equals = std::strchr(reply, '=');
    const std::size_t nameLength = equals ? static_cast<std::size_t>(equals - reply) : std::strlen(reply);
    const zorv_string returnedName(reply, static_cast<unsigned int>(nameLength));
    const zorv_string whole(reply);
    guard.handBack();
    const zorv_string none;
    debugTrace("textGet: value returned \"%1\" was not the value requested \"%2\" "
               "(value returned was \"%3\" from control \"%4\", on panel \"%5\")",
               returnedName, property, whole, control, panel, none, none, none, none);
    clearText(out);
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

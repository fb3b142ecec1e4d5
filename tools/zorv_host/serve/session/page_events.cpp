/*
 * Checks a JSON event and turns it into a typed action. readPageEvent reads the type first, and
 * each branch then takes its own keys through the helpers, which throw event_error naming the key
 * that is missing or wrong. The caller gets either a complete event or an exception, and keys that
 * a branch does not read are ignored.
 */
#include "page_events.h"

#include <climits>

namespace {

std::string requiredText(const nlohmann::json& event, const char* key) {
    if (!event.contains(key) || !event[key].is_string()) {
        throw event_error(std::string("\"") + key + "\" must be a text");
    }
    const std::string text = event[key].get<std::string>();
    // JSON can write a NUL as an escape, which parsing turns into a real zero byte inside the
    // string.
    if (text.find('\0') != std::string::npos) throw event_error(std::string("\"") + key + "\" holds a NUL");
    return text;
}

std::string optionalText(const nlohmann::json& event, const char* key, const std::string& otherwise) {
    // Only an absent key gives the default; a key that is present with null or a number still
    // throws.
    return event.contains(key) ? requiredText(event, key) : otherwise;
}

// A panel or control identifier: one word of a scenario line.
std::string identifier(const nlohmann::json& event, const char* key) {
    const std::string text = requiredText(event, key);
    if (text.empty() || text[0] == '#') throw event_error(std::string("\"") + key + "\" must not be empty or begin with #");
    if (!isScenarioWord(text)) {
        throw event_error(std::string("\"") + key + "\" must not hold spaces or control characters");
    }
    return text;
}

int integer(const nlohmann::json& event, const char* key) {
    if (!event.contains(key) || !event[key].is_number_integer()) {
        throw event_error(std::string("\"") + key + "\" must be an integer");
    }
    // A JSON number above the int range may be unsigned 64-bit: read as signed, the
    // largest ones would wrap to small negative numbers.
    const bool above = event[key].is_number_unsigned() && event[key].get<unsigned long long>() > INT_MAX;
    // The 0 only avoids the conversion; above still refuses the number on the next line. With a
    // 32-bit int, 3000000000 is caught by above and -3000000000 by the INT_MIN test.
    const long long value = above ? 0 : event[key].get<long long>();
    if (above || value < INT_MIN || value > INT_MAX) throw event_error(std::string("\"") + key + "\" is outside the int range");
    return static_cast<int>(value);
}

}  // namespace

page_event readPageEvent(const nlohmann::json& event) {
    if (!event.is_object()) throw event_error("an event must be a JSON object");
    const std::string type = requiredText(event, "type");
    if (type == "load") return {};
    if (type == "press") {
        // Braced initializers run from left to right, so when several fields are bad the panel is
        // reported first.
        press_action press{identifier(event, "panel"), identifier(event, "control"),
                           optionalText(event, "path", "pressed")};
        // An absent path has become "pressed" by now, so this refuses only an empty path that was
        // given outright.
        if (press.path.empty()) throw event_error("\"path\" must not be empty");
        return {press};
    }
    if (type == "set") {
        set_action set{identifier(event, "panel"), identifier(event, "control"), requiredText(event, "property"), ""};
        if (set.property.empty() || set.property.find('=') != std::string::npos) {
            throw event_error("\"property\" must be a name without =");
        }
        // Unlike the property, the value may be empty or contain =.
        set.value = requiredText(event, "value");
        return {set};
    }
    if (type == "status") {
        const int device = integer(event, "device");
        const int index = integer(event, "index");
        return {status_action{device, index, optionalText(event, "text", "")}};
    }
    if (type == "parent") return {parent_action{optionalText(event, "path", "")}};
    if (type == "notify") {
        notify_action notify{integer(event, "kind"), std::nullopt};
        // The key must be there even when it has nothing to say: null leaves the text unset, while
        // "" is kept as an empty text.
        if (!event.contains("payload")) throw event_error("\"payload\" must be null or a text");
        if (!event["payload"].is_null()) notify.text = requiredText(event, "payload");
        return {notify};
    }
    if (type == "pointer") return {pointer_action{}};
    if (type == "record") return {record_action{}};
    if (type == "integer") return {integer_action{integer(event, "value")}};
    if (type == "unload") return {unload_action{}};
    throw event_error("unknown event type \"" + type + "\"");
}

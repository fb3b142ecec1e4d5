/*
 * Reads a panel description from JSON text, supplies a built-in one and writes either back as
 * JSON. parsePanelDescription checks each value through requiredText and place before storing it,
 * and the first problem ends the reading with a description_error, so no partly filled description
 * is returned. The messages carry the name the caller gave and the control's position in the list.
 */
#include "panel_description.h"

namespace {

const char* const kKinds[] = {"button", "entry", "label", "alarm"};

std::string requiredText(const nlohmann::json& object, const char* key, const std::string& where) {
    // contains must come first: operator[] on a const JSON object requires the key to exist.
    if (!object.contains(key) || !object[key].is_string() || object[key].get<std::string>().empty()) {
        throw description_error(where + ": \"" + key + "\" must be a non-empty text");
    }
    return object[key].get<std::string>();
}

int place(const nlohmann::json& object, const char* key, const std::string& where) {
    if (!object.contains(key)) return 0;
    // Compared as long long before narrowing, so 4294967297 is refused instead of becoming 1 in a
    // 32-bit int. A number written as 2.0 is not an integer here and is refused too.
    if (!object[key].is_number_integer() || object[key].get<long long>() < 0 || object[key].get<long long>() > 100) {
        throw description_error(where + ": \"" + key + "\" must be an integer from 0 to 100");
    }
    return object[key].get<int>();
}

}  // namespace

panel_description parsePanelDescription(const std::string& text, const std::string& name) {
    // The last argument turns exceptions off: a syntax error gives a discarded value, which the
    // next line reports as a description_error.
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) throw description_error(name + ": not a JSON object");
    panel_description description;
    description.file = requiredText(document, "file", name);
    if (!document.contains("controls") || !document["controls"].is_array()) {
        throw description_error(name + ": \"controls\" must be a list");
    }
    for (std::size_t i = 0; i < document["controls"].size(); ++i) {
        const nlohmann::json& item = document["controls"][i];
        // Counted from 1 for the reader, so the first entry is "control 1".
        const std::string where = name + ": control " + std::to_string(i + 1);
        if (!item.is_object()) throw description_error(where + ": not a JSON object");
        control_description control;
        control.id = requiredText(item, "id", where);
        control.kind = requiredText(item, "kind", where);
        bool known = false;
        for (const char* kind : kKinds) known = known || control.kind == kind;
        if (!known) throw description_error(where + ": kind must be button, entry, label or alarm");
        // A caption that is missing or not a text is no error and falls back to the identifier; an
        // empty text is kept as it is.
        control.caption = item.contains("caption") && item["caption"].is_string() ? item["caption"].get<std::string>()
                                                                                  : control.id;
        control.row = place(item, "row", where);
        control.column = place(item, "column", where);
        description.controls.push_back(control);
    }
    return description;
}

panel_description builtInPanelDescription() {
    // The values follow the member order of control_description, so reordering its members would
    // break this list.
    return {"p1.zorv_ui",
            {{"121", "entry", "Text for device 6", 0, 0},
             {"111", "button", "Write to index 1", 1, 0},
             {"112", "button", "Write to index 2", 1, 1},
             {"113", "button", "Write to index 3", 1, 2},
             {"215", "label", "Device 15, index 1", 2, 0},
             {"216", "label", "Device 15, index 2", 2, 1}}};
}

// Uses the same keys that parsePanelDescription reads, so a parsed description can be written and
// read again; a key renamed in one must change in both.
nlohmann::json descriptionJson(const panel_description& description) {
    nlohmann::json controls = nlohmann::json::array();
    for (const control_description& control : description.controls) {
        controls.push_back({{"id", control.id},
                            {"kind", control.kind},
                            {"caption", control.caption},
                            {"row", control.row},
                            {"column", control.column}});
    }
    return {{"file", description.file}, {"controls", controls}};
}

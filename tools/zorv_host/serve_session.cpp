#include "serve_session.h"

#include <climits>

#include "command_syntax.h"

namespace {

std::string requiredText(const nlohmann::json& event, const char* key) {
    if (!event.contains(key) || !event[key].is_string()) {
        throw event_error(std::string("\"") + key + "\" must be a text");
    }
    const std::string text = event[key].get<std::string>();
    if (text.find('\0') != std::string::npos) throw event_error(std::string("\"") + key + "\" holds a NUL");
    return text;
}

std::string optionalText(const nlohmann::json& event, const char* key, const std::string& otherwise) {
    return event.contains(key) ? requiredText(event, key) : otherwise;
}

// A panel or control identifier: one word of a scenario line.
std::string identifier(const nlohmann::json& event, const char* key) {
    const std::string text = requiredText(event, key);
    if (text.empty() || text[0] == '#') throw event_error(std::string("\"") + key + "\" must not be empty or begin with #");
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') {
            throw event_error(std::string("\"") + key + "\" must not hold spaces or control characters");
        }
    }
    return text;
}

int integer(const nlohmann::json& event, const char* key) {
    if (!event.contains(key) || !event[key].is_number_integer()) {
        throw event_error(std::string("\"") + key + "\" must be an integer");
    }
    const long long value = event[key].get<long long>();
    if (value < INT_MIN || value > INT_MAX) throw event_error(std::string("\"") + key + "\" is outside the int range");
    return static_cast<int>(value);
}

// A text of a scenario line: printable() writes exactly the \xNN and \\ escapes that
// the scenario parser reads.
std::string escaped(const std::string& text) { return printable(text); }

std::string withText(const std::string& line, const std::string& text) {
    return text.empty() ? line : line + " " + escaped(text);
}

}  // namespace

nlohmann::json entryJson(const trace_entry& entry) {
    return {{"kind", traceKindName(entry.kind)}, {"text", entry.text}, {"detail", entry.detail}, {"ok", entry.ok}};
}

serve_session::serve_session(std::string modulePath, std::string scriptPath,
                             std::vector<panel_description> descriptions)
    : modulePath_(std::move(modulePath)), scriptPath_(std::move(scriptPath)), descriptions_(std::move(descriptions)) {
    startSession();
}

void serve_session::startSession() {
    if (session_) session_->finish();
    session_.reset();
    session_ = std::make_unique<live_session>(log_, modulePath_, scriptPath_);
    session_->start();
    scriptAlive_ = session_->scriptAlive();
    readControls_.clear();
    noteReads(session_->host().commands());
}

void serve_session::noteReads(const std::vector<std::string>& commands) {
    for (const std::string& text : commands) {
        const host_command command = parseCommand(text);
        if (command.wellFormed && command.mnemonic == "TG") readControls_[command.fields[0]].insert(command.fields[1]);
    }
}

void serve_session::problem(const std::string& what) { session_->host().problem(what); }

nlohmann::json serve_session::take(const nlohmann::json& event) {
    if (!event.is_object()) throw event_error("an event must be a JSON object");
    const std::string type = requiredText(event, "type");
    scenario_action action{action_kind::unload, 0, "", "", "", 0, 0, false};
    std::string line;
    if (type == "press") {
        action.kind = action_kind::press;
        action.panel = identifier(event, "panel");
        action.control = identifier(event, "control");
        action.text = optionalText(event, "path", "pressed");
        if (action.text.empty()) throw event_error("\"path\" must not be empty");
        line = withText("press " + action.panel + " " + action.control, action.text);
    } else if (type == "set") {
        action.kind = action_kind::set;
        action.panel = identifier(event, "panel");
        action.control = identifier(event, "control");
        const std::string property = requiredText(event, "property");
        if (property.empty() || property.find('=') != std::string::npos) {
            throw event_error("\"property\" must be a name without =");
        }
        action.text = property + "=" + requiredText(event, "value");
        line = "set " + action.panel + " " + action.control + " " + escaped(action.text);
    } else if (type == "status") {
        action.kind = action_kind::status;
        action.number = integer(event, "device");
        action.index = integer(event, "index");
        action.text = optionalText(event, "text", "");
        line = withText("status " + std::to_string(action.number) + " " + std::to_string(action.index), action.text);
    } else if (type == "parent") {
        action.kind = action_kind::parent;
        action.text = optionalText(event, "path", "");
        line = withText("parent", action.text);
    } else if (type == "notify") {
        action.kind = action_kind::notify;
        action.number = integer(event, "kind");
        if (!event.contains("payload")) throw event_error("\"payload\" must be null or a text");
        action.nullPayload = event["payload"].is_null();
        if (!action.nullPayload) action.text = requiredText(event, "payload");
        line = "notify " + std::to_string(action.number) +
               (action.nullPayload ? " null" : " text" + (action.text.empty() ? "" : " " + escaped(action.text)));
    } else if (type == "pointer" || type == "record") {
        action.kind = type == "pointer" ? action_kind::pointer : action_kind::record;
        line = type;
    } else if (type == "integer") {
        action.kind = action_kind::integer;
        action.number = integer(event, "value");
        line = "integer " + std::to_string(action.number);
    } else if (type == "unload") {
        action.kind = action_kind::unload;
        line = "unload";
    } else if (type != "load") {
        throw event_error("unknown event type \"" + type + "\"");
    }

    const std::size_t first = log_.entries().size();
    if (type == "load") {
        if (scriptAlive_) throw event_error("the script is loaded; unload it first");
        recording_ = false;  // a scenario holds one script's life
        startSession();
        return entriesFrom(first);
    }
    if (type != "set" && !scriptAlive_) throw event_error("no script is loaded; load it first");
    session_->take(action);
    const std::vector<std::string>& commands = session_->lastActionCommands();
    noteReads(commands);
    if (recording_) {
        scenario_.push_back(line);
        for (const std::string& command : commands) scenario_.push_back("expect " + escaped(command));
        if (type != "unload") scenario_.push_back("expect-none");
    }
    if (type == "unload") {
        session_->finish();
        scriptAlive_ = false;
        recording_ = false;
    }
    return entriesFrom(first);
}

nlohmann::json serve_session::entriesFrom(std::size_t first) const {
    nlohmann::json entries = nlohmann::json::array();
    for (std::size_t i = first; i < log_.entries().size(); ++i) entries.push_back(entryJson(log_.entries()[i]));
    return entries;
}

nlohmann::json serve_session::state() const {
    const host_state& host = session_->state();
    nlohmann::json panels = nlohmann::json::array();
    for (const auto& [id, panel] : host.panels()) {
        nlohmann::json controls = nlohmann::json::array();
        std::set<std::string> listed;
        for (const control_state& control : panel.controls) {
            nlohmann::json properties = nlohmann::json::object();
            for (const auto& [name, value] : control.properties) properties[name] = value;
            controls.push_back({{"id", control.id}, {"properties", properties}});
            listed.insert(control.id);
        }
        const auto read = readControls_.find(id);
        if (read != readControls_.end()) {
            for (const std::string& control : read->second) {
                if (listed.insert(control).second) {
                    controls.push_back({{"id", control}, {"properties", nlohmann::json::object()}});
                }
            }
        }
        const std::string shown = panel.file.substr(panel.file.find_last_of('/') + 1);
        nlohmann::json description = nullptr;
        for (const panel_description& candidate : descriptions_) {
            if (candidate.file == shown) description = descriptionJson(candidate);
        }
        panels.push_back({{"id", id}, {"file", panel.file}, {"description", description}, {"controls", controls}});
    }
    nlohmann::json devices = nlohmann::json::array();
    for (const auto& [id, device] : host.devices()) {
        nlohmann::json ranges = nlohmann::json::object();
        for (const auto& [mnemonic, list] : device.ranges) {
            nlohmann::json spans = nlohmann::json::array();
            for (const index_range& range : list) spans.push_back({range.first, range.last});
            ranges[mnemonic] = spans;
        }
        nlohmann::json texts = nlohmann::json::object();
        for (const auto& [index, text] : device.texts) texts[std::to_string(index)] = text;
        devices.push_back({{"id", id}, {"ranges", ranges}, {"texts", texts}});
    }
    nlohmann::json problems = nlohmann::json::array();
    for (const trace_entry& entry : log_.entries()) {
        if (entry.kind == trace_kind::problem) problems.push_back(entry.text);
    }
    const trace_counts& counts = log_.counts();
    return {{"loaded", scriptAlive_},
            {"panels", panels},
            {"devices", devices},
            {"buffers",
             {{"out", counts.buffersOut},
              {"back", counts.buffersBack},
              {"outstanding", session_->host().outstanding()},
              {"scriptReplies", counts.scriptBuffers}}},
            {"problems", problems},
            {"entries", log_.entries().size()}};
}

std::string serve_session::scenarioText() const {
    std::string text = "# A session of zorv-host serve. Replay it with:\n#   zorv-host run MODULE THIS_FILE" +
                       (scriptPath_.empty() ? std::string() : " --path " + scriptPath_) + "\n";
    for (const std::string& line : scenario_) text += line + "\n";
    if (!recording_ && scriptAlive_) text += "# The script was loaded again here; a scenario holds one script's life.\n";
    return text;
}

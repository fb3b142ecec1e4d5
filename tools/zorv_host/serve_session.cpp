/*
 * Plays page events on one live module session and answers in JSON. An event is parsed, checked
 * against whether a script is alive, played, recorded as scenario lines while recording lasts, and
 * answered with the trace entries added since it began. A reload replaces session_ but keeps log_,
 * so entry indexes go on growing across sessions. Recording stops at the first unload or load
 * event and does not resume.
 */
#include "serve_session.h"

#include <set>

nlohmann::json entryJson(const trace_entry& entry) {
    return {{"kind", traceKindName(entry.kind)}, {"text", entry.text}, {"detail", entry.detail}, {"ok", entry.ok}};
}

serve_session::serve_session(std::string modulePath, std::string scriptPath,
                             std::vector<panel_description> descriptions)
    : modulePath_(std::move(modulePath)), scriptPath_(std::move(scriptPath)), descriptions_(std::move(descriptions)) {
    startSession();
}

// The old session is finished and destroyed before the new one is built, so its closing entries
// come before the new load in the trace. Assigning over session_ without the reset would construct
// the new session while the old one still existed.
void serve_session::startSession() {
    if (session_) session_->finish();
    session_.reset();
    session_ = std::make_unique<live_session>(log_, modulePath_, scriptPath_);
    session_->start();
}

void serve_session::problem(const std::string& what) { session_->host().problem(what); }

nlohmann::json serve_session::take(const nlohmann::json& event) {
    const page_event taken = readPageEvent(event);
    // Noted before anything runs, so that the answer holds what this event added, including the
    // end checks of a session it replaces.
    const std::size_t first = log_.entries().size();
    // An event without an action is a load.
    if (!taken.action) {
        if (session_->scriptAlive()) throw event_error("the script is loaded; unload it first");
        recording_ = false;  // a scenario holds one script's life
        startSession();
        return entriesFrom(first);
    }
    const scenario_action& action = *taken.action;
    const bool unload = std::holds_alternative<unload_action>(action);
    // A set changes only the host's state and never calls the module, so it is allowed with no
    // script loaded.
    if (!std::holds_alternative<set_action>(action) && !session_->scriptAlive()) {
        throw event_error("no script is loaded; load it first");
    }
    session_->take(action);
    // A press that made the script send two commands is recorded as the press line, two expect
    // lines and one expect-none line, so a replay also notices a third command. An unload gets no
    // closing expect-none line.
    if (recording_) {
        scenario_.push_back(formatScenarioLine(action));
        for (const std::string& command : session_->lastActionCommands()) {
            scenario_.push_back(formatScenarioLine(expect_action{command}));
        }
        if (!unload) scenario_.push_back(formatScenarioLine(expect_none_action{}));
    }
    if (unload) {
        // Runs the end checks now, so that their problems are part of this answer rather than of
        // the next load's.
        session_->finish();
        recording_ = false;
    }
    return entriesFrom(first);
}

// An index at or past the end of the trace gives an empty array.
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
        // Adds controls that appear only in controlsRead(), with no properties. The insert into
        // listed keeps a control that the panel already has from being shown twice.
        const auto read = host.controlsRead().find(id);
        if (read != host.controlsRead().end()) {
            for (const std::string& control : read->second) {
                if (listed.insert(control).second) {
                    controls.push_back({{"id", control}, {"properties", nlohmann::json::object()}});
                }
            }
        }
        // "ui/main.xml" gives "main.xml". Without a slash find_last_of returns npos, and npos + 1
        // wraps to 0, so the whole name is kept.
        const std::string shown = panel.file.substr(panel.file.find_last_of('/') + 1);
        nlohmann::json description = nullptr;
        for (const panel_description& candidate : descriptions_) {
            // The search does not stop at a match: of several descriptions for the same file the
            // last one wins. With none, description stays null.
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
        // JSON object keys are strings, so index 3 becomes "3".
        for (const auto& [index, text] : device.texts) texts[std::to_string(index)] = text;
        devices.push_back({{"id", id}, {"ranges", ranges}, {"texts", texts}});
    }
    nlohmann::json problems = nlohmann::json::array();
    // Goes through the whole trace, so problems from sessions before a reload are listed too.
    for (const trace_entry& entry : log_.entries()) {
        if (entry.kind == trace_kind::problem) problems.push_back(entry.text);
    }
    // These counts come from the trace, which outlives a reload, while "outstanding" below is
    // asked of the current session's host.
    const trace_counts& counts = log_.counts();
    return {{"loaded", session_->scriptAlive()},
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
    // Recording is off after an unload, so a script that is alive here came from a later load
    // event, and what it did is not in the lines above.
    if (!recording_ && session_->scriptAlive()) text += "# The script was loaded again here; a scenario holds one script's life.\n";
    return text;
}

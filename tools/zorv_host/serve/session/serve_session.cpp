#include "serve_session.h"

#include <limits>
#include <memory>
#include <set>

#include "text_escape.h"

namespace {

constexpr std::size_t kKeptProblems = 200;

// A kept entry (its texts cut already, as keep() keeps them) as the page and the API show it.
nlohmann::json entryJson(const trace_entry& entry) {
    return {{"kind", traceKindName(entry.kind)}, {"text", entry.text}, {"detail", entry.detail}, {"ok", entry.ok}};
}

}  // namespace

serve_session::serve_session(serve_session_settings settings)
    : settings_(std::move(settings)), log_([this](const trace_entry& entry) { keep(entry); }, false) {
    if (settings_.keptEntries == 0) settings_.keptEntries = 1;
    if (!settings_.traceFile.empty()) {
        traceFile_ = std::fopen(settings_.traceFile.c_str(), "wb");
        if (!traceFile_) {
            loadError_ = "cannot write the trace file " + settings_.traceFile;
            return;
        }
    }
    startProcess();
    const module_wire::done_answer& started = process_->started();
    if (!started.loaded) {
        loadError_ = started.loadError.empty() ? std::string("the module did not load") : started.loadError;
    } else if (!process_->running()) {
        lost();
    }
}

serve_session::~serve_session() {
    process_.reset();  // the script's unload still reaches the trace
    if (traceFile_) std::fclose(traceFile_);
}

void serve_session::keep(const trace_entry& entry) {
    if (traceFile_) std::fputs(textLine(entry, std::numeric_limits<std::size_t>::max()).c_str(), traceFile_);
    trace_entry cut = entry;
    cut.text = shortened(entry.text);
    cut.detail = shortened(entry.detail);
    if (entry.kind == trace_kind::problem) {
        problems_.push_back(cut.text);
        if (problems_.size() > kKeptProblems) problems_.pop_front();
    }
    kept_.push_back(std::move(cut));
    if (kept_.size() > settings_.keptEntries) kept_.pop_front();
    ++total_;
}

void serve_session::startProcess() {
    process_.reset();
    process_ = std::make_unique<module_process>(settings_.module, [this](trace_entry entry) { log_.add(std::move(entry)); });
    alive_ = process_->started().alive;
    lostProcess_ = false;
    failure_.clear();
    if (traceFile_) std::fflush(traceFile_);
}

void serve_session::loadFailed(std::size_t problemsBefore) {
    const module_wire::done_answer& started = process_->started();
    std::string why;
    if (!started.loaded) {
        why = started.loadError.empty() ? std::string("the module did not load") : started.loadError;
    } else if (!process_->running()) {
        why = process_->failure();
    } else if (static_cast<std::size_t>(log_.counts().problems) > problemsBefore && !problems_.empty()) {
        why = problems_.back();  // what the load itself said, e.g. that it returned null
    } else {
        why = "the script did not start";
    }
    alive_ = false;
    lostProcess_ = true;
    failure_ = why;
    log_.add(trace_kind::problem,
             "Load again failed: " + why + "; " +
                 (life_.empty() ? std::string("Load again tries once more")
                                : "the " + std::to_string(life_.size()) +
                                      " actions of the session so far are kept, and the next Load again replays them"),
             "", false);
}

void serve_session::lost() {
    alive_ = false;
    lostProcess_ = true;
    failure_ = process_->failure();
    log_.add(trace_kind::problem, failure_ + "; Load again replays the session so far into a fresh process", "", false);
}

namespace {

std::string commandsText(const std::vector<std::string>& commands) {
    if (commands.empty()) return "nothing";
    std::string text;
    for (const std::string& command : commands) text += (text.empty() ? "" : "; ") + command;
    return text;
}

}  // namespace

void serve_session::reload() {
    ++reloads_;
    const std::string number = "reload " + std::to_string(reloads_);
    // The held entries of the new build's process, until it takes the old one's place.
    struct held_entries {
        bool holding = true;
        std::vector<trace_entry> entries;
    };
    auto held = std::make_shared<held_entries>();
    const bool bringBack = alive() || lostProcess_;
    auto fresh = std::make_unique<module_process>(settings_.module, [this, held](trace_entry entry) {
        if (held->holding) {
            held->entries.push_back(std::move(entry));
        } else {
            log_.add(std::move(entry));
        }
    });
    std::string why;
    const module_wire::done_answer& started = fresh->started();
    if (!started.loaded) {
        why = "the new build does not load: " + (started.loadError.empty() ? std::string("no reason given") : started.loadError);
    } else if (!fresh->running()) {
        why = "the new build's process ended as it started: " + fresh->failure();
    } else if (!started.alive) {
        why = "the new build's script did not start";
    }
    std::vector<std::string> differences;
    std::vector<std::vector<std::string>> commands;
    bool aliveAfter = started.alive;
    if (why.empty() && bringBack) {
        for (std::size_t i = 0; i < life_.size(); ++i) {
            const std::string& line = life_[i];
            const std::optional<module_process::action_answer> done = fresh->take(line);
            if (!done || !fresh->running()) {
                why = "the new build's process ended replaying action " + std::to_string(i + 1) + " (" + line +
                      "): " + fresh->failure();
                break;
            }
            if (!done->error.empty()) {
                why = "the new build's process did not take action " + std::to_string(i + 1) + " (" + line +
                      "): " + done->error;
                break;
            }
            aliveAfter = done->alive;
            std::vector<std::string> now = done->commands;
            if (i < lifeCommands_.size() && now != lifeCommands_[i]) {
                differences.push_back("action " + std::to_string(i + 1) + " (" + line + ") now sends " + commandsText(now) +
                                      " where the session had " + commandsText(lifeCommands_[i]));
            }
            commands.push_back(std::move(now));
        }
    }
    if (!why.empty()) {
        fresh.reset();  // its entries stay held, and go
        const std::string kept = alive() ? "the old script is kept" : "the session stays as it was";
        log_.add(trace_kind::problem, number + " of " + settings_.module.modulePath + " failed: " + why + "; " + kept, "",
                 false);
        reload_ = {{"count", reloads_}, {"ok", false}, {"text", why + "; " + kept}, {"differences", nlohmann::json::array()}};
        if (traceFile_) std::fflush(traceFile_);
        return;
    }
    std::string text;
    if (bringBack) {
        process_.reset();  // the old script's unload reaches the trace first
        text = "the new build is loaded and the " + std::to_string(life_.size()) +
               " actions of the session so far replayed: " +
               (differences.empty() ? std::string("every command as before")
                                    : std::to_string(differences.size()) + " of them now " +
                                          (differences.size() == 1 ? "sends" : "send") + " other commands");
        log_.add(trace_kind::action, number + " of " + settings_.module.modulePath + ": " + text);
        for (trace_entry& entry : held->entries) log_.add(std::move(entry));
        held->entries.clear();
        held->holding = false;
        process_ = std::move(fresh);
        alive_ = aliveAfter;
        lostProcess_ = false;
        failure_.clear();
            recording_ = false;
        lifeCommands_ = std::move(commands);
        for (const std::string& difference : differences) log_.add(trace_kind::problem, number + ": " + difference, "", false);
    } else {
        fresh.reset();
        text = "the new build loads; Load again starts it";
        log_.add(trace_kind::action, number + " of " + settings_.module.modulePath + ": " + text);
    }
    nlohmann::json listed = nlohmann::json::array();
    for (const std::string& difference : differences) listed.push_back(difference);
    reload_ = {{"count", reloads_}, {"ok", true}, {"text", text}, {"differences", listed}};
    if (traceFile_) std::fflush(traceFile_);
}

nlohmann::json serve_session::take(const nlohmann::json& event) { return play(readPageEvent(event), nullptr); }

void serve_session::takeEvents(const std::vector<nlohmann::json>& events,
                               const std::function<void(std::size_t, taken_event)>& taken) {
    std::vector<std::optional<page_event>> read(events.size());
    std::vector<std::exception_ptr> unread(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        try {
            read[i] = readPageEvent(events[i]);
        } catch (...) {
            unread[i] = std::current_exception();
        }
    }
    // Ahead go the actions that take() sends whatever the ones before them do: from the
    // first, up to a load (a fresh process) or an unload (then the script is finished);
    // with no living script, sets alone. One that needs the script goes for a living
    // script only: when one before ends it, the process skips this one, as take() would.
    std::vector<std::size_t> ahead;
    std::vector<module_process::ahead_action> actions;
    if (process_ && process_->running()) {
        const bool living = alive();
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (!read[i]) continue;
            if (!read[i]->action) break;
            const scenario_action& action = *read[i]->action;
            const bool set = std::holds_alternative<set_action>(action);
            if (!set && !living) continue;
            ahead.push_back(i);
            actions.push_back({formatScenarioLine(action), !set});
            if (std::holds_alternative<unload_action>(action)) break;
        }
    }
    const std::size_t sent = process_ ? process_->sendAhead(actions) : 0;
    std::size_t next = 0;  // of `ahead`
    for (std::size_t i = 0; i < events.size(); ++i) {
        taken_event result;
        if (!read[i]) {
            result.failure = unread[i];
        } else {
            const bool wasSent = next < sent && ahead[next] == i;
            try {
                result.caused = play(*read[i], wasSent ? &actions[next].scenarioLine : nullptr);
            } catch (...) {
                result.failure = std::current_exception();
            }
            if (wasSent) ++next;
        }
        taken(i, std::move(result));
    }
}

nlohmann::json serve_session::play(const page_event& taken, const std::string* sentAhead) {
    const std::size_t first = total_;
    if (!taken.action) {
        if (alive()) throw event_error("the script is loaded; unload it first");
        recording_ = false;  // a scenario holds one script's life
        // The actions of the script's life so far stay until an unload ends that life:
        // a load that fails keeps them for the next one.
        const std::size_t problemsBefore = log_.counts().problems;
        startProcess();
        if (!alive()) {
            loadFailed(problemsBefore);
        } else if (!life_.empty()) {
            log_.add(trace_kind::action,
                     "load again: replaying the " + std::to_string(life_.size()) + " actions of the session so far");
            for (const std::string& line : life_) {
                if (!process_->take(line)) {
                    lost();
                    break;
                }
            }
        }
        if (traceFile_) std::fflush(traceFile_);
        return entriesFrom(first);
    }
    const scenario_action& action = *taken.action;
    const bool unload = std::holds_alternative<unload_action>(action);
    if (!std::holds_alternative<set_action>(action) && !alive()) {
        if (sentAhead) process_->takeSent();  // sent for a living script: skipped
        throw event_error("no script is loaded; load it first");
    }
    if (!process_->running()) throw event_error("the module's process has ended; load it again first");
    const std::string line = sentAhead ? *sentAhead : formatScenarioLine(action);
    const std::optional<module_process::action_answer> done = sentAhead ? process_->takeSent() : process_->take(line);
    if (done && done->skipped) {
        alive_ = false;
        throw event_error("no script is loaded; load it first");
    }
    if (done && !done->error.empty()) {
        log_.add(trace_kind::problem, "the module's process could not take " + line + ": " + done->error, "", false);
        if (traceFile_) std::fflush(traceFile_);
        return entriesFrom(first);
    }
    if (recording_) scenario_.push_back(line);
    if (!done || !process_->running()) {
        if (!done) {
            lost();
        } else {
            alive_ = false;
            lostProcess_ = true;
            failure_ = process_->failure();
        }
        recording_ = false;
    } else {
        alive_ = done->alive;
        std::vector<std::string> commands = done->commands;
        if (recording_) {
            for (const std::string& command : commands) scenario_.push_back(formatScenarioLine(expect_action{command}));
            if (!unload) scenario_.push_back(formatScenarioLine(expect_none_action{}));
            if (done->parent) scenario_.push_back(formatScenarioLine(expect_reply_action{done->reply}));
        }
        life_.push_back(line);
        lifeCommands_.push_back(std::move(commands));
    }
    if (unload && process_->running()) {
        if (!process_->finish()) lost();
        recording_ = false;
        life_.clear();
        lifeCommands_.clear();
    }
    if (traceFile_) std::fflush(traceFile_);
    return entriesFrom(first);
}

nlohmann::json serve_session::entriesFrom(std::size_t first) const {
    nlohmann::json entries = nlohmann::json::array();
    const std::size_t start = first < firstKept() ? firstKept() : first;
    for (std::size_t i = start; i < total_; ++i) entries.push_back(entryJson(kept_[i - firstKept()]));
    return entries;
}

nlohmann::json serve_session::state() const {
    static const nlohmann::json none;
    // The process's copy of the host, as its latest answer left it: nothing is asked of
    // the process here.
    const nlohmann::json& host = process_ ? process_->host() : none;
    const bool hostKnown = host.is_object();
    nlohmann::json panels = nlohmann::json::array();
    if (hostKnown && host.contains("panels")) {
        for (nlohmann::json panel : host["panels"]) {
            const std::string file = panel.value("file", std::string());
            const std::string shown = file.substr(file.find_last_of('/') + 1);
            nlohmann::json description = nullptr;
            for (const panel_description& candidate : settings_.descriptions) {
                if (candidate.file == shown) description = descriptionJson(candidate);
            }
            panel["description"] = description;
            panels.push_back(panel);
        }
    }
    nlohmann::json problems = nlohmann::json::array();
    for (const std::string& problem : problems_) problems.push_back(problem);
    const trace_counts& counts = log_.counts();
    return {{"loaded", alive()},
            {"crashed", lostProcess_ ? nlohmann::json(failure_) : nlohmann::json(nullptr)},
            {"panels", panels},
            {"devices", hostKnown ? host.value("devices", nlohmann::json::array()) : nlohmann::json::array()},
            {"buffers",
             {{"out", counts.buffersOut},
              {"back", counts.buffersBack},
              {"outstanding", hostKnown ? host.value("outstanding", nlohmann::json(0)) : nlohmann::json(0)},
              {"scriptReplies", counts.scriptBuffers}}},
            {"problems", problems},
            {"problemCount", counts.problems},
            {"reload", reload_},
            {"entries", total_},
            {"firstEntry", firstKept()}};
}

std::string serve_session::scenarioText() const {
    const std::string& script = settings_.module.scriptPath;
    std::string text = "# A session of zorv-host serve. Replay it with:\n#   zorv-host run MODULE THIS_FILE" +
                       (script.empty() ? std::string() : " --path " + script) + "\n";
    for (const std::string& line : scenario_) text += line + "\n";
    if (!recording_ && alive()) {
        text += reloads_ > 0 ? "# The module was reloaded here; a scenario holds one script's life.\n"
                             : "# The script was loaded again here; a scenario holds one script's life.\n";
    }
    return text;
}

std::string serve_session::traceText() const {
    std::string text;
    if (firstKept() > 0) {
        text += "   [... the first " + std::to_string(firstKept()) +
                " entries are not kept in memory; --trace-file keeps every entry ...]\n";
    }
    for (const trace_entry& entry : kept_) text += textLine(entry);
    return text;
}

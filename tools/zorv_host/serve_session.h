// serve_session: the state behind zorv-host serve. It holds one live session of the
// module, plays the page's events (page_events.h) on it, records them as a scenario
// that zorv-host run replays, and renders the host's state and the trace as JSON. A "load" after an "unload" starts a fresh session of the same
// module, with a fresh host, on the same trace.
//
// Not thread-safe: the server calls it from one thread only (the module's).
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "page_events.h"
#include "panel_description.h"
#include "session.h"
#include "trace.h"

class serve_session {
public:
    serve_session(std::string modulePath, std::string scriptPath, std::vector<panel_description> descriptions);

    // False when the module or its export cannot be found (loadError says why).
    bool loaded() const { return session_ && session_->moduleLoaded(); }
    std::string loadError() const { return session_ ? session_->loadError() : ""; }

    // Takes one event; returns the trace entries it caused. Throws event_error.
    nlohmann::json take(const nlohmann::json& event);
    // A problem seen outside the module's calls (an exception that ended one).
    void problem(const std::string& what);

    nlohmann::json state() const;
    // The session so far as a scenario file, with an expect line for every command.
    std::string scenarioText() const;
    const trace& log() const { return log_; }
    // Entries from `first` on, as JSON objects (the page's live exchange).
    nlohmann::json entriesFrom(std::size_t first) const;

private:
    void startSession();

    std::string modulePath_;
    std::string scriptPath_;
    std::vector<panel_description> descriptions_;
    trace log_;
    std::unique_ptr<live_session> session_;
    std::vector<std::string> scenario_;  // recorded lines
    bool recording_ = true;              // false once the session left what a scenario can hold
};

// One trace entry as the page and the API show it.
nlohmann::json entryJson(const trace_entry& entry);

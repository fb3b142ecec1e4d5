// serve_session: the state behind zorv-host serve. It drives the module in a process
// of its own (serve_module_process.h), plays the page's events (page_events.h) there,
// records them as a scenario that zorv-host run replays, and renders the host's state
// and the trace as JSON. A "load" after an "unload" starts a fresh process of the same
// module, with a fresh host, on the same trace; a "load" after the module's process
// crashed, hung or ended replays the actions of that script's life so far into the
// fresh one. A load that fails (the process cannot start, or the load crashes, hangs
// or returns null) names why in the trace and keeps those actions for the next load.
//
// A reload (serve --watch, when the module file holds a new build) first starts the
// new build in a fresh process of its own and replays the script's life so far there,
// its entries held back; only when it loads, starts and survives the replay does it
// take the old process's place (the old script is unloaded, then the held entries
// join the trace). Otherwise the old process stays, and the reason is told. A command
// of the replay other than what the old build sent for that action is a problem.
//
// Memory holds no more of the session than a bound, however long it runs: the trace
// keeps its latest `keptEntries` entries and `keptBytes` bytes of them (their texts cut
// as the text trace cuts them); past either bound the oldest are folded, the first
// time with an entry that says so. The trace file, when named, gets every entry whole,
// as it comes. The rest of the past is on disk, in a folder of the session's own
// (session_files.h), written as it comes: the scenario (complete, however long), its
// golden trace, and the actions of the script's life (each as its scenario line, with
// the commands it caused), read back when they are replayed. An unload ends the
// script's life: its actions are let go, and so is the module's process.
//
// The scenario holds the first script's life. Once that life ends with an unload, the
// golden trace beside it is complete: what `zorv-host run MODULE session.scenario`
// prints, so that `--expect-trace session.trace` passes when the desk plays the session
// again as it went (the form of the recorder's and of `zorv-host run --record`).
//
// Not thread-safe: the server calls it from one thread only (the module's).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "page_events.h"
#include "panel_description.h"
#include "serve_module_process.h"
#include "session_files.h"
#include "trace.h"

struct serve_session_settings {
    module_process_settings module;
    std::vector<panel_description> descriptions;  // the page's layouts
    std::size_t keptEntries = 50000;
    std::size_t keptBytes = 16 << 20;  // of the kept entries: their texts and their own size
    std::string traceFile;  // empty: none
};

// A file of the session to answer with: its first `bytes` bytes (what it held when
// asked; its writer may go on appending), or, when `unavailable` is not empty, why
// there is none.
struct saved_file {
    std::string path;
    std::uint64_t bytes = 0;
    std::string unavailable;
};

class serve_session {
public:
    explicit serve_session(serve_session_settings settings);
    ~serve_session();
    serve_session(const serve_session&) = delete;
    serve_session& operator=(const serve_session&) = delete;

    // False when the module or its export cannot be found, or the trace file cannot be
    // written (loadError says why).
    bool loaded() const { return loadError_.empty(); }
    const std::string& loadError() const { return loadError_; }

    // Takes one event; returns the trace entries it caused. Throws event_error.
    nlohmann::json take(const nlohmann::json& event);
    // Takes several events in turn, each exactly as take() would, and hands `taken` the
    // result or the exception take() would give as soon as it is known (in order, on
    // this thread; it must not call the session). The process is sent the actions
    // ahead (as many as take() would surely send, up to a load or an unload), so that
    // it goes from one to the next without waiting for the server.
    struct taken_event {
        nlohmann::json caused;
        std::exception_ptr failure;  // what take() would have thrown, or null
    };
    void takeEvents(const std::vector<nlohmann::json>& events,
                    const std::function<void(std::size_t index, taken_event)>& taken);

    // Loads the module file again, as above. The outcome is in state()'s "reload".
    void reload();

    // Answered from the copy of the host state kept with the process (never a request
    // to it, so it cannot time out the module).
    nlohmann::json state() const;
    // The session so far as a scenario file, with an expect line for every command.
    saved_file scenarioFile();
    // Its golden trace, once the scenario's script was unloaded.
    saved_file scenarioTraceFile();
    // The kept entries in zorv-host run's text format.
    std::string traceText() const;
    // Entries added so far, and the number of the first one still kept.
    std::size_t entryCount() const { return total_; }
    std::size_t firstKept() const { return total_ - kept_.size(); }
    // Entries from `first` on (from the first kept when it is older), as JSON objects.
    nlohmann::json entriesFrom(std::size_t first) const;

private:
    // An entry of the module's process: the golden trace's too while the scenario records.
    void processEntry(trace_entry entry);
    // An entry of the golden trace, as its text line, to its file.
    void writeGolden(const trace_entry& entry);
    // Lets go of the line buffer when a long line made it large.
    void keepWritingSmall();
    // take() of an event read already; `sentAhead`: its action was sent ahead as that line.
    nlohmann::json play(const page_event& taken, const std::string* sentAhead);
    void keep(const trace_entry& entry);
    // Folds the oldest kept entries past the bounds.
    void fold();
    void startProcess();
    // The process ended during a request: its reason becomes a problem.
    void lost();
    // A load started no script (the process did not start, crashed or hung in the load,
    // or the load returned null): the reason becomes a problem and the session's
    // actions stay for the next load.
    void loadFailed(std::size_t problemsBefore);
    bool alive() const { return process_ && process_->running() && alive_; }
    // The scenario's lines of an expectation, with its golden trace's entry.
    void recordExpectation(const scenario_action& expectation);
    // The scenario's script's life has ended: by an unload (`unloaded`, the golden trace
    // complete) or otherwise (`why` says how).
    void endRecording(bool unloaded, const std::string& why);
    // A later life than the scenario's begins: the scenario says where it stopped, once.
    void noteLaterLife(const char* comment);
    // An action of the script's life, with the commands it caused, to `life`.
    void appendLife(spill_file& life, const std::string& line, const std::vector<std::string>& commands);
    spill_file& life() { return lives_[currentLife_]; }
    // The script's life is over: its actions go, and so does the module's process.
    void forgetLife();

    serve_session_settings settings_;
    std::string loadError_;
    std::FILE* traceFile_ = nullptr;
    session_folder folder_;
    std::deque<trace_entry> kept_;
    std::size_t keptBytes_ = 0;
    std::size_t total_ = 0;
    bool foldTold_ = false;
    std::deque<std::string> problems_;  // the latest problems' texts
    trace log_;
    // The scenario of the first script's life and its golden trace (the entries and
    // counts of the desk's replay of it), on disk.
    spill_file scenario_;
    spill_file golden_;
    trace goldenLog_;
    bool recording_ = true;    // false once the session left what a scenario can hold
    bool goldenComplete_ = false;
    std::string goldenMissing_;  // why the golden trace is not complete
    bool laterLifeNoted_ = false;
    // The actions of the script's life so far, on disk: two files, the one in use and
    // the one a reload writes the new build's replay into.
    spill_file lives_[2];
    int currentLife_ = 0;
    // The line being written to a file (a golden trace entry's text, an escaped
    // command), kept from one to the next so that writing one allocates nothing.
    std::string writing_;
    std::size_t lifeActions_ = 0;
    nlohmann::json lastHost_;            // the host state the ended process left
    nlohmann::json reload_;              // the latest reload's outcome, or null
    std::size_t reloads_ = 0;
    bool alive_ = false;                 // the script lives in the process
    bool lostProcess_ = false;           // the latest process crashed, hung or ended
    std::string failure_;
    std::unique_ptr<module_process> process_;
};

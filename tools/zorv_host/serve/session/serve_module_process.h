// serve_module_process: the module of zorv-host serve in a process of its own, driven
// over a pair of pipes, so that a crash, an abort or a hang of the module ends that
// process and never the server. One process holds one script's life: it loads the
// module, starts the script, takes actions and renders the host's state; a fresh one
// comes for each load.
//
// They speak over the wire of module_wire.h, one line each way per message.
//
// The process is this very program started again (child_process.h) as `serve MODULE
// --module-process [--path P] [--panel FILE ...]`, with the pipes on its standard input
// and output. It ends when the server ends, however the server ends: the end of its
// input is the server's last word (watched for on POSIX even while the module is in a
// call), on Linux the parent-death signal ends it at once, on Windows the job
// child_process.h puts it in.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "module_wire.h"
#include "panel_description.h"
#include "trace.h"

struct module_process_settings {
    std::string modulePath;
    std::string scriptPath;
    std::vector<panel_description> hostDescriptions;  // for simulated_host::describePanels
    std::vector<std::string> panelFiles;              // the same, as files (the child reads them)
    // The zorv-host whose `serve MODULE --module-process` runs the module; empty: this
    // program (a test of the server names the built zorv-host).
    std::string program;
    // The longest a call into the module may take (from a request, or from the start of
    // a call, to the end of the module's calls; not what the host does after them).
    std::chrono::milliseconds callLimit{10000};
    // The module's process's: why this host does not load the module file it is given,
    // in words that name that file; the empty text when it may (then the load says
    // what else is wrong). None: every module is loaded.
    std::function<std::string(const std::string& file)> refusal;
    // Set by the server when it stops: a call still waited for is given up at once.
    std::shared_ptr<std::atomic<bool>> abandon = std::make_shared<std::atomic<bool>>(false);
};

class module_process {
public:
    using entry_sink = std::function<void(trace_entry)>;

    // Starts the process: it loads the module and starts the script. Its entries go to
    // `onEntry` as they come, here and in every request.
    module_process(const module_process_settings& settings, entry_sink onEntry);
    ~module_process();
    module_process(const module_process&) = delete;
    module_process& operator=(const module_process&) = delete;

    // The answer of the start: loaded, loadError, alive.
    const module_wire::done_answer& started() const { return started_; }
    // The process runs and answers.
    bool running() const { return running_; }
    // Why it no longer runs (a crash report, a signal, a time-out); empty while it runs.
    const std::string& failure() const { return failure_; }

    // The answer to an action: the commands the script sent for it and whether it still
    // lives; `error` names what kept the process from taking it (the action is then not
    // taken).
    struct action_answer {
        std::vector<std::string> commands;
        bool parent = false;               // a parent command, whose reply follows
        std::optional<std::string> reply;  // none: it had no reply
        bool alive = false;
        std::string error;
        bool skipped = false;  // sent ahead for a living script, it found none: not taken
    };
    // Each call sends one request and returns its answer; none when the process ended or
    // did not answer within the limit (then it is ended, and failure() says why).
    // `scenarioLine` is the action as formatScenarioLine writes it.
    std::optional<action_answer> take(const std::string& scenarioLine);
    // Several actions in one write, before their answers are asked for, so that the
    // process takes each as soon as it has answered the one before. One sent
    // `whileAlive` is taken only if the script still lives when the process comes to it
    // (else its answer says skipped). Their answers come from takeSent(), in the order
    // sent, each as take() gives it (the call limit runs for each from its own first
    // call into the module); take() and finish() come only when none is left. Sends
    // the first of `actions` and as many of the next as keep within kAheadBytes, so
    // that the write never waits for the process (which may be writing, in turn, to the
    // server); returns how many it sent (none when the process has ended, or answers
    // to actions sent before are still to be taken).
    struct ahead_action {
        std::string scenarioLine;
        bool whileAlive = false;
    };
    static constexpr std::size_t kAheadBytes = 4096;
    std::size_t sendAhead(const std::vector<ahead_action>& actions);
    std::optional<action_answer> takeSent();
    std::size_t sentAhead() const { return sent_; }
    // The host's panels, devices, outstanding replies and the script's life, as JSON:
    // the copy kept here, brought up to date by every answer (null before the first).
    const nlohmann::json& host() const { return host_; }
    // Destroys the script; false when the process ended.
    bool finish();

private:
    // Sends a request's line and takes its answer.
    std::optional<module_wire::done_answer> request(const std::string& line);
    // Takes the messages up to the answer; `timed`: the call limit runs from now, else
    // from the first call into the module.
    std::optional<module_wire::done_answer> answer(bool timed);
    // The start's answer, once the process runs.
    void takeStart();
    // At the end: the entries the process still gives while its script is destroyed.
    void drain();
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline, bool draining = false);
    // Takes the first whole line of what was read, if there is one.
    bool takeLine(std::string& line);
    void end(const std::string& why);
    std::string exitDescription();

    std::string modulePath_;
    entry_sink onEntry_;
    std::chrono::milliseconds callLimit_;
    std::shared_ptr<std::atomic<bool>> abandon_;
    module_wire::done_answer started_;
    nlohmann::json host_;
    bool running_ = false;
    std::string failure_;
    std::string during_ = "the load";
    std::string pending_;      // read, not yet a whole line
    std::size_t scanned_ = 0;  // the bytes of pending_ known to hold no line end
    bool readTimedOut_ = false;
    std::size_t sent_ = 0;     // actions sent ahead whose answers are still to be taken
    std::unique_ptr<child_process> child_;
};

// The module's side: serves requests from `in` and answers on `out` until `in` ends.
// Returns the exit code of the process.
int runModuleProcess(const module_process_settings& settings, int in, int out);

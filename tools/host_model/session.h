// live_session: one module loaded into the simulated host, with its script, taking a
// scenario's actions one at a time and writing everything into a trace. zorv-host run
// plays a whole scenario through it, zorv-host serve feeds it what a person does on
// the page, and zorv-host check drives it with its own events, so all three see the
// same exchange for the same actions.
//
// Every call into the module goes through the guard (module_call_guard.h): an
// exception out of it is a problem and the session goes on; after a crash the module
// is not called again (not even its destructor) and the session takes no more actions.
//
// Not thread-safe: one call at a time, which is also what the module expects.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "simulated_host.h"
#include "trace.h"
#include "zorv_debug_capture.h"
#include "zorv_module_loader.h"

class live_session {
public:
    // Loads the module; the script is created by start(). `log` outlives the session.
    live_session(trace& log, const std::string& modulePath, std::string scriptPath);
    // A script made by `load` inside this process, with no module file to load (the
    // test host's scripts, constructed directly against the host).
    live_session(trace& log, zorv_load_function load, std::string scriptPath);
    ~live_session();
    live_session(const live_session&) = delete;
    live_session& operator=(const live_session&) = delete;

    // False when the module or its export could not be found (then loadError says why).
    bool moduleLoaded() const { return load_ != nullptr; }
    const std::string& loadError() const { return loadError_; }

    // Calls the export: the "load" step of every trace. False, with the problem in the
    // trace, when no script came of it.
    bool start();
    // One action of a scenario, expectations included; events need a script. False
    // when a call into the module did not return, or its result broke the contract
    // (the problem is then the trace's latest); expectations say true.
    bool take(const scenario_action& action);
    bool scriptAlive() const { return script_ != nullptr; }
    bool crashed() const { return !crashReport_.empty(); }
    // How the module crashed, as the trace's problem says it ("the module crashed in
    // notify (kind 7): access violation ... , during event 2: ..."); empty: it did not.
    // (On POSIX systems a crash ends the process, and crash_report.h names it.)
    const std::string& crashReport() const { return crashReport_; }
    // Problems that expect-problem lines matched: they fail nothing.
    int expectedProblems() const { return expectedProblems_; }
    // Destroys the script if it lives; then checks AS and the reply buffers (unless the
    // module crashed).
    void finish();

    // The parts of an action, for a driver of its own (zorv-host check). Each is false,
    // with the problem in the trace, when a call into the module did not return.
    //
    // notify alone: `result` is what it returned, for the caller to look at and hand back.
    bool notify(void* payload, int kind, char*& result);
    // NOTIFY_RELEASE of a buffer the script returned.
    bool handBack(char* buffer);
    // Destroys the script (no checks); true when there was none.
    bool destroyScript();

    simulated_host& host() { return host_; }
    host_state& state() { return host_.state(); }
    const trace& log() const { return log_; }
    // The commands the latest action sent, in order (what its expectations look at).
    std::vector<std::string> lastActionCommands() const { return host_.actionCommands(); }
    // The latest action's debugger lines, and (a parent command's) the script's reply.
    const std::vector<std::string>& lastActionDebug() const { return actionDebug_; }
    const std::optional<std::string>& lastParentReply() const { return parentReply_; }
    // The living script, or null.
    zorv_client_callback* script() const { return script_; }

    // Called before each call into the module with what it is about, as problems and
    // crash reports name it: "event 3: press 1 111 pressed", "the load", "the unload".
    // The listener must not call the session.
    void onModuleCall(std::function<void(const std::string& what)> listener) { onCall_ = std::move(listener); }
    // What the module was last called for, in those words.
    const std::string& currentCall() const { return during_; }

private:
    void beginAction();
    void expect(const scenario_action& action);
    // An event of the script: notify with `payload` and the kind of `action`; a parent
    // command's reply is handed back, a reply to any other kind is a problem.
    bool deliver(void* payload, const scenario_action& action);
    // Runs body() as the call named `call`; false, with the problem in the trace, when
    // it did not return.
    template <class Call>
    bool callModule(const std::string& call, Call&& body);
    void during(std::string what);
    // A message on the debugger output, as the capture hands it over.
    void debugLine(const std::string& message);

    trace& log_;
    std::optional<zorv_module> module_;  // none for a script made inside this process
    zorv_load_function load_;
    std::string loadError_;
    std::string scriptPath_;
    simulated_host host_;
    zorv_debug_capture debug_;
    zorv_client_callback* script_ = nullptr;
    std::function<void(const std::string&)> onCall_;
    std::string during_;  // what the module is called for, in problems: ", during event 3: ..."
    // Of the latest action: the commands, debugger lines and problems that expectations
    // have matched, its debugger lines, and (a parent command's) the reply.
    std::size_t expected_ = 0;
    std::size_t debugExpected_ = 0;
    std::size_t problemsExpected_ = 0;
    std::vector<std::string> actionDebug_;
    bool parentAction_ = false;
    std::optional<std::string> parentReply_;
    int expectedProblems_ = 0;
    bool finished_ = false;
    std::string crashReport_;
};

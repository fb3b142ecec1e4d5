// recorded_script: the object the recorder hands to the real host in a script's place.
// It forwards every call unchanged, both ways, and writes the session into two
// recording_files: a scenario that zorv-host run replays, and the golden trace that the
// replay prints when the desk reproduces the session:
//
//   - the host's events go to the script with the very payload pointers (records are
//     read for the scenario, never copied for the call), and the script's results go
//     back to the host as they are;
//   - the script gets a stand-in for the host's callback object: its commands go to the
//     host and the host's replies back to the script, unchanged;
//   - a hand-back (NOTIFY_RELEASE) goes on to the side that made the buffer: the
//     script's to the host, the host's to the script;
//   - each event is written as its scenario line with an expect line for every command
//     it sent, an expect-reply line for a parent command, and, ahead of the event, an
//     answer line for each TG and XI with the host's reply (load-answer lines at the
//     top for those of the load); a comment says the time since the load;
//   - the trace is the desk's own account of the same calls: a simulated host of the
//     host model stands beside the real one, takes every command the script sent
//     with the real host's answer for TG and XI, and writes its entries (the desk's
//     replies, buffer numbers, state changes and problems) with the texts of the
//     desk's session, the script's debugger lines among them;
//   - what cannot be replayed, and what breaks the contract (a call on another thread
//     than the load's, an event inside a command), is a comment line "# problem: ...";
//     the call is forwarded all the same, and is not in the trace.
//
// An exception out of the script is written down and goes on to the host unchanged.
// Owned by the host, which destroys it through the first table entry; that destroys
// the script (its AS is recorded) and unloads the script module.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "debug_tap.h"
#include "recording_file.h"
#include "scenario.h"
#include "simulated_host.h"
#include "trace.h"
#include <zorv/zorv_client_callback.h>

class recorded_script final : public zorv_client_callback {
public:
    // Calls the script module's export `load` with the stand-in host and `path`. The
    // script module `module` (a handle of system_calls.h) is unloaded with this object.
    // The session goes to recordFile and traceFile, or to the numbered pair that
    // recording_file::claimRecording() finds free; a debugger line names the files.
    recorded_script(zorv_client_callback* host, const char* path, zorv_load_function load, void* module,
                    const std::string& scriptFile, const std::string& recordFile, const std::string& traceFile);
    // Null when the script's export made no script; then this object is to be deleted.
    zorv_client_callback* script() const { return script_; }

#if ZORV_MSVC_TABLE
    ~recorded_script() override;
#else
    void* scalarDeletingDestructor(unsigned flags) override;
    ~recorded_script();
#endif
    char* notify(void* payload, int kind) override;

private:
    // The stand-in for the host's callback object that the script is given.
    class host_side final : public zorv_client_callback {
    public:
        explicit host_side(recorded_script& owner) : owner_(owner) {}
#if ZORV_MSVC_TABLE
        ~host_side() override = default;
#else
        void* scalarDeletingDestructor(unsigned flags) override;
#endif
        char* notify(void* payload, int kind) override;

    private:
        recorded_script& owner_;
    };

    // An event's scenario action, or none when no scenario line can say it; then
    // `problem` says why.
    struct event_reading {
        std::optional<scenario_action> action;
        std::string problem;
    };

    char* command(void* payload, int kind);
    event_reading readEvent(void* payload, int kind) const;
    // The rest of an event once the script's notify has returned `result`.
    void endEvent(void* payload, int kind, const std::optional<scenario_action>& action, char* result);
    void checkThread(const char* call);
    // A call whose lines are held (the load, an event) begins: `head` is written now and
    // stays first when the call is written again with the host's answers.
    void beginCall(const std::string& head);
    // The held call has returned: written again with its answers, when it had any.
    void endCall();
    // Appends a line to the call in progress (written at the end of each call in it),
    // or, outside one, to the file.
    void addLine(const std::string& line);
    // An action's scenario line, as addLine() takes it.
    void addAction(const scenario_action& action);
    // An expectation: its scenario line now, its trace entry at the end of the action.
    void expectLine(const scenario_action& expectation);
    // The expectation of the command `command`, as expectLine() takes it.
    void expectCommandLine(const char* command);
    // The trace entries of the expectations written since the action began.
    void traceExpectations();
    // Writes the lines of the call in progress that the files do not hold yet.
    void writeHeldLines();
    void problem(const std::string& what);
    // Whether what happens now is replayed, and so belongs in the trace.
    bool traced() const { return !(inEvent_ && eventCommented_) && !inNestedCall_; }
    // One debugger line when a file has just stopped taking what is written.
    void reportFileErrors();
    void debugLine(const std::string& text);
    // "# S.UUUUUU s after the load" and its line end, in a string kept from call to call.
    const std::string& timeLine();
    // The listeners of the trace's entries and of the debugger output.
    void traceLine(const trace_entry& entry);
    static void heardDebugLine(void* self, const std::string& message);

    zorv_client_callback* host_;
    host_side hostSide_{*this};
    zorv_client_callback* script_ = nullptr;
    void* module_;
    recording_file file_;
    recording_file traceFile_;
    bool fileErrorReported_ = false;
    bool traceErrorReported_ = false;
    bool writingOwnDebugLine_ = false;
    unsigned long thread_;
    long long loadedAt_;
    std::string scriptPath_;
    // The desk's account of the session: its trace, and the host that keeps it.
    trace log_;
    simulated_host desk_;
    debug_tap debugTap_;
    // The call in progress: its head, its answer lines and its other lines, in the
    // scenario and in the trace.
    bool inEvent_ = false;
    bool eventCommented_ = false;  // the event in progress cannot be replayed
    bool inCommand_ = false;
    bool loading_ = false;  // the script's export is running: its answers are load-answer lines
    bool inNestedCall_ = false;  // the host called notify inside a call
    bool scriptRunning_ = false;  // a call into the script is in progress (its debugger lines are traced)
    // Each buffer is kept from call to call, so that its room is used again.
    std::string eventHead_;
    std::string eventAnswers_;
    std::string eventLines_;
    std::size_t eventWritten_ = 0;  // of eventLines_, what the file holds
    std::string traceAnswers_;
    std::string traceLines_;  // of the call in progress, or not written yet outside one
    std::size_t traceWritten_ = 0;
    std::string expectations_;  // the trace lines of the action's expectations
    trace_entry expectation_{trace_kind::expect, "", ""};
    // Filled again for each use, so that their room is used again: the time line, an
    // event's or an answer's trace entry, an expected command and a host's answer.
    std::string timeLine_;
    trace_entry entry_{trace_kind::event, "", ""};
    scenario_action expectCommand_{expect_action{}};
    scenario_action answerAction_{answer_action{}};
    // Parent replies the host has not handed back yet.
    std::vector<const void*> scriptReplies_;
    // TG and XI replies the script has not handed back yet, each with the desk's buffer
    // for the same reply (null when the desk did not see the command).
    std::vector<std::pair<const void*, char*>> hostReplies_;
};

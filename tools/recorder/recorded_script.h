// recorded_script: the object the recorder hands to the real host in a script's place.
// It forwards every call unchanged, both ways, and writes the session into a
// recording_file as a scenario that zorv-host run replays:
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
//     answer line for each TG and XI with the host's reply; a comment says the time
//     since the load;
//   - what cannot be replayed, and what breaks the contract (a call on another thread
//     than the load's, an event inside a command), is a comment line "# problem: ...";
//     the call is forwarded all the same.
//
// An exception out of the script is written down and goes on to the host unchanged.
// Owned by the host, which destroys it through the first table entry; that destroys
// the script (its AS is recorded) and unloads the script module.
#pragma once

#include <set>
#include <string>

#include "recording_file.h"
#include <zorv/zorv_client_callback.h>

class recorded_script final : public zorv_client_callback {
public:
    // Calls the script module's export `load` with the stand-in host and `path`. The
    // script module `module` (a handle of system_calls.h) is unloaded with this object.
    recorded_script(zorv_client_callback* host, const char* path, zorv_load_function load, void* module,
                    const std::string& scriptFile, const std::string& recordFile);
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

    char* command(void* payload, int kind);
    // The scenario line of an event, or a "# problem: ..." comment when none can say it.
    std::string eventLine(void* payload, int kind) const;
    void checkThread(const char* call);
    // Appends a line to the event in progress (written at the end of each call in it),
    // or, outside one, to the file.
    void addLine(const std::string& line);
    // Writes the lines of the event in progress that are not in the file yet.
    void writeEventLines();
    void problem(const std::string& what);
    // `line` as the event in progress takes it: commented out when the event is.
    std::string replayed(const std::string& line) const;
    // One debugger line when the file has just stopped taking what is written.
    void reportFileError();
    std::string timeComment() const;

    zorv_client_callback* host_;
    host_side hostSide_{*this};
    zorv_client_callback* script_ = nullptr;
    void* module_;
    recording_file file_;
    bool fileErrorReported_ = false;
    unsigned long thread_;
    long long loadedAt_;
    // The event in progress: its time, its answer lines and its other lines.
    bool inEvent_ = false;
    bool eventCommented_ = false;  // the event in progress cannot be replayed
    bool inCommand_ = false;
    std::string eventTime_;  // its comment of the time since the load
    std::string eventAnswers_;
    std::string eventLines_;
    std::string unwritten_;  // of eventLines_, what the file does not hold yet
    std::set<const void*> scriptReplies_;  // parent replies the host has not handed back yet
    std::set<const void*> hostReplies_;    // TG and XI replies the script has not handed back yet
};
